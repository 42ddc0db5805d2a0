#include "app/views/stage/stage_canvas.h"

#include <QPointer>
#include <QWebEnginePage>

namespace qv::app {
namespace {

class WebStageCanvas final : public StageCanvas {
  public:
    explicit WebStageCanvas(QWidget* parent) : view_(new SVGWebCanvasView(parent)) {
        view_->setObjectName(QStringLiteral("webCanvas"));
        QObject::connect(view_, &SVGWebCanvasView::rendererLost, view_, [this](bool reloading) {
            if (onRendererLost)
                onRendererLost(reloading);
        });
    }

    QWidget* widget() override { return view_; }
    void setInputs(const CanvasInputs& inputs, CanvasCallbacks callbacks) override {
        if (view_)
            view_->setInputs(inputs, std::move(callbacks));
    }
    // The web engine draws a page with a see-through background over every widget that overlaps
    // it, the stage's overlays included; a page painted in the stage's backdrop keeps them on top
    // and looks the same.
    void setBackdropColour(const QColor& colour) override {
        if (view_ && view_->page()->backgroundColor() != colour)
            view_->page()->setBackgroundColor(colour);
    }
    void retryIfGivenUp() override {
        if (view_)
            view_->reloadAfterGivingUp();
    }

  private:
    QPointer<SVGWebCanvasView> view_;
};

}  // namespace

StageCanvasFactory webStageCanvasFactory() {
    return [](QWidget* parent) { return std::make_unique<WebStageCanvas>(parent); };
}

}  // namespace qv::app
