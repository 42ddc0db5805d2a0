#pragma once
// What the stage needs of the canvas it shows a result on: a widget that takes the canvas inputs
// with their four callbacks, tells when its renderer died, and can be asked to load again after
// it gave up. The studio uses the web canvas; the stage's table tests use a recording one.

#include <functional>
#include <memory>

#include <QColor>

#include "app/views/svg_web_canvas_view.h"

class QWidget;

namespace qv::app {

class StageCanvas {
  public:
    virtual ~StageCanvas() = default;

    virtual QWidget* widget() = 0;
    virtual void setInputs(const CanvasInputs& inputs, CanvasCallbacks callbacks) = 0;
    // The colour around the artboard: the stage's backdrop.
    virtual void setBackdropColour(const QColor& colour) = 0;
    // Loads the page again when the canvas stopped reloading after repeated renderer deaths.
    virtual void retryIfGivenUp() = 0;

    // Set by the stage: the renderer died; `reloading` false when the canvas gave up.
    std::function<void(bool reloading)> onRendererLost;
};

using StageCanvasFactory = std::function<std::unique_ptr<StageCanvas>(QWidget* parent)>;

// The web canvas page in its host.
StageCanvasFactory webStageCanvasFactory();

}  // namespace qv::app
