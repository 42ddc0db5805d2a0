/*
 * Hosts the settings panes in tabs and keeps the current tab in step with the view model's
 * settings tab in both directions. A tab change by the user is written to the view model, and
 * settingsChanged moves the tab widget. Tab indexes map to SettingsTab by the order allCases
 * returns, which must match the order of the addPane calls. A toast pill overlays the bottom edge
 * and is repositioned on resize, on notice changes and on each slide step reported by
 * OverlayPresence.
 */
#include "app/views/settings/settings_window_view.h"

#include <algorithm>

#include <QKeyEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/keyboard_activation.h"
#include "app/views/settings/batch_settings_pane.h"
#include "app/views/settings/integrations_settings_pane.h"
#include "app/views/settings/models_settings_pane.h"
#include "app/views/stage/overlay_presence.h"
#include "app/views/stage/toast_pill_view.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kPaneMargin = 18;
constexpr int kToastBottomMargin = 12;

}  // namespace

SettingsWindowView::SettingsWindowView(StudioViewModel& viewModel, QWidget* parent)
    : QWidget(parent, Qt::Window), vm_(viewModel), tabs_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setAccessibleName(QStringLiteral("Settings sections"));

    models_ = new settings::ModelsSettingsPane(vm_);
    batch_ = new settings::BatchSettingsPane(vm_);
    integrations_ = new settings::IntegrationsSettingsPane(vm_);
    addPane(models_, SettingsTab::models);
    addPane(batch_, SettingsTab::batch);
    addPane(integrations_, SettingsTab::integrations);
    // The initial tab is selected before currentChanged is connected, so this first selection is
    // not written back to the view model.
    followSettingsTab();
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        const std::vector<SettingsTab> tabs = allCases<SettingsTab>();
        // Skips index -1 (no tab) and a tab equal to the view model's; together with the index
        // check in followSettingsTab, this keeps the two from setting each other in a loop.
        if (index >= 0 && index < int(tabs.size()) && tabs[std::size_t(index)] != vm_.settingsTab())
            vm_.setSettingsTab(tabs[std::size_t(index)]);
    });
    connect(&vm_, &StudioViewModel::settingsChanged, this, &SettingsWindowView::followSettingsTab);

    toast_ = new ToastPillView(this);
    // The pill informs and never takes a click: whatever lies below it gets it.
    toast_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The callback lays the pill out again, so its geometry follows slideOffset while it slides in
    // or out.
    toastPresence_ = new OverlayPresence(*toast_, OverlayPresence::Edge::bottom, [this] { layOutToast(); });
    connect(&vm_, &StudioViewModel::noticesChanged, this, &SettingsWindowView::followToast);
    followToast();
}

void SettingsWindowView::addPane(QWidget* pane, SettingsTab tab) {
    auto* page = new QWidget;
    auto* margin = new QVBoxLayout(page);
    margin->setContentsMargins(kPaneMargin, kPaneMargin, kPaneMargin, kPaneMargin);
    margin->addWidget(pane);
    auto* scroll = new QScrollArea;
    // Example: a tab whose raw value is "models" gets a scroll area named "modelsScroll".
    scroll->setObjectName(QString::fromStdString(rawValue(tab)) + QStringLiteral("Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(QString::fromStdString(label(tab)) + QStringLiteral(" settings"));
    scroll->setWidget(page);
    tabs_->addTab(scroll, studioIcon(QString::fromStdString(symbol(tab))),
                  inspector::buttonTitle(QString::fromStdString(label(tab))));
}

void SettingsWindowView::followSettingsTab() {
    const std::vector<SettingsTab> tabs = allCases<SettingsTab>();
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i] == vm_.settingsTab() && tabs_->currentIndex() != int(i))
            tabs_->setCurrentIndex(int(i));
}

void SettingsWindowView::present() {
    followSettingsTab();
    show();
    raise();
    activateWindow();
}

void SettingsWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as un-minimizing; only shows the app
    // asks for refresh the status.
    if (event->spontaneous())
        return;
    // The status may have changed while the window was closed: a download elsewhere, a link
    // removed outside the app.
    vm_.refreshModelsStatus();
    vm_.refreshCLIStatus();
}

void SettingsWindowView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter first try to activate the focused control; only a key that control leaves
    // unhandled reaches the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && activateFocusedControl(focusWidget()))
        return;
    QWidget::keyPressEvent(event);
}

void SettingsWindowView::followToast() {
    if (const auto& notice = vm_.toastNotice())
        toast_->setInputs(*notice, {});
    toastPresence_->setPresent(vm_.toastNotice().has_value());
    layOutToast();
}

void SettingsWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutToast();
}

void SettingsWindowView::layOutToast() {
    const QSize pill = toast_->sizeHint();
    const int pillWidth = std::min(pill.width(), width());
    // The pill's box ends 12 px above the window's bottom, pushed down by its shadow margin, so
    // the visible pill rather than its shadow keeps that distance.
    const int bottom = height() - kToastBottomMargin + toast_->shadowMargins().bottom();
    // Centred and clamped to the window's width; slideOffset shifts it vertically. Example: a
    // 660-wide window and a 300-wide pill give x = 180.
    toast_->setGeometry((width() - pillWidth) / 2, bottom - pill.height() + toastPresence_->slideOffset(), pillWidth,
                        pill.height());
    toast_->raise();
}

}  // namespace qv::app
