#pragma once
// The strip at the foot of the history: the local engine's state in one glance (a dot or glyph, a
// title and a subtitle). Clicking the strip opens the model settings; in the error state a
// "Retry" button beside it restarts the engine. It follows the backend's state as it changes and
// re-reads the status colours when the appearance changes.

#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "app/views/window/engine_status_texts.h"

class QLabel;
class QPushButton;

namespace qv::app {

class ElidedLabel;
class StudioEngineBackend;

// The clickable part: indicator, title over subtitle, and the chevron.
class EngineStatusButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit EngineStatusButton(QWidget* parent = nullptr);

    void show(const EngineStatusPresentation& presentation);
    QString titleText() const;
    QString subtitleText() const;
    bool showsChevron() const;
    EngineStatusPresentation::Indicator indicator() const { return indicator_; }
    QColor indicatorColour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* indicatorLabel_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
    QLabel* chevron_;
    EngineStatusPresentation::Indicator indicator_ = EngineStatusPresentation::Indicator::dot;
    QColor colour_;
};

class EngineStatusFooter : public QWidget {
    Q_OBJECT

  public:
    EngineStatusFooter(StudioEngineBackend& backend, std::function<void()> onOpenModels,
                       std::function<void()> onRestartEngine, QWidget* parent = nullptr);

    EngineStatusButton* statusButton() const { return status_; }
    QPushButton* retryButton() const { return retry_; }
    bool isHovered() const { return hovered_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();

    StudioEngineBackend& backend_;
    EngineStatusButton* status_;
    QPushButton* retry_;
    bool hovered_ = false;
};

}  // namespace qv::app
