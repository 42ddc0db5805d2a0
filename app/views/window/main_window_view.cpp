/*
 * Builds the main window: the toolbar on top and a horizontal splitter holding the history
 * sidebar, the canvas stage and the inspector, kept in step with the view model through refresh().
 * refresh() drives two things. It slides the inspector column open or shut with a
 * QVariantAnimation, or jumps straight to the end state when the window is hidden or reduced
 * motion is preferred. It also opens the mode-switch confirmation while the view model has a
 * pending mode and closes it once it has none. Tab and Shift+Tab follow the window's own order
 * (toolbar, then each visible column), and drops of files or image data go to the view model in
 * one call.
 */
#include "app/views/window/main_window_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QVariantAnimation>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/inspector/confirmation_alert.h"
#include "app/views/inspector/inspector_panel_view.h"
#include "app/views/reduced_motion.h"
#include "app/views/stage/canvas_stage_view.h"
#include "app/views/window/history_sidebar_view.h"
#include "app/views/window/main_toolbar.h"
#include "app/views/window/window_drop.h"

namespace qv::app {
namespace {

// Of an exclusive group of buttons (a segmented picker) Tab reaches the chosen one; the arrow keys
// move within the group, as on every desktop.
bool isUnchosenGroupMember(const QWidget* widget) {
    // False for non-buttons, buttons outside a group, non-exclusive groups and the checked member
    // itself.
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button == nullptr || button->group() == nullptr || !button->group()->exclusive() ||
        button->isChecked())
        return false;
    // While no member is checked, every member stays reachable, so the group can still be entered
    // by Tab.
    return button->group()->checkedButton() != nullptr;
}

// A widget with a focus proxy is skipped, since focus given to it moves on to the proxy.
bool reachableByTab(const QWidget* widget, const QWidget* window) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->focusProxy() == nullptr &&
           widget->isEnabled() && widget->isVisibleTo(window) && !isUnchosenGroupMember(widget);
}

}  // namespace

// With no pending mode the title is generic; otherwise the pending mode's label goes between
// "Re-trace in " and " mode?".
QString modeSwitchAlertTitle(const std::optional<TraceMode>& pending) {
    if (!pending)
        return QStringLiteral("Re-trace image?");
    return QStringLiteral("Re-trace in ") + QString::fromStdString(label(*pending)) +
           QStringLiteral(" mode?");
}

// Uses the web stage canvas factory for the canvas.
MainWindowView::MainWindowView(StudioViewModel& viewModel, QWidget* parent)
    : MainWindowView(viewModel, webStageCanvasFactory(), parent) {}

MainWindowView::MainWindowView(StudioViewModel& viewModel, StageCanvasFactory canvasFactory, QWidget* parent)
    : QMainWindow(parent), vm_(viewModel) {
    setWindowTitle(QStringLiteral("Quorvel"));
    setObjectName(QStringLiteral("main"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDefaultWidth, kDefaultHeight);
    setAcceptDrops(true);

    // Built in Tab order, so the focus chain starts out as the window's reading order.
    toolbar_ = new MainToolbar(vm_, this);
    addToolBar(Qt::TopToolBarArea, toolbar_);

    columns_ = new QSplitter(Qt::Horizontal, this);
    // Columns cannot be collapsed, so a splitter drag cannot shrink one to zero width.
    columns_->setChildrenCollapsible(false);
    columns_->setHandleWidth(1);
    sidebar_ = new HistorySidebarView(vm_, columns_);
    stage_ = new CanvasStageView(vm_, std::move(canvasFactory), columns_);
    inspector_ = new InspectorPanelView(vm_, columns_);
    inspector_->setMinimumWidth(kInspectorMinimumWidth);
    inspector_->setMaximumWidth(kInspectorMaximumWidth);
    columns_->addWidget(sidebar_);
    columns_->addWidget(stage_);
    columns_->addWidget(inspector_);
    // Resizing the window widens the stage; the side columns keep their widths.
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setStretchFactor(2, 0);
    // The stage gets whatever the two ideal side widths leave of kDefaultWidth, so the three sizes
    // add up to the default window width.
    columns_->setSizes({HistorySidebarView::kIdealWidth,
                        kDefaultWidth - HistorySidebarView::kIdealWidth - kInspectorIdealWidth,
                        kInspectorIdealWidth});
    setCentralWidget(columns_);

    // Each step of the slide emits an intermediate width, which becomes the inspector's splitter
    // size.
    inspectorSlide_ = new QVariantAnimation(this);
    inspectorSlide_->setDuration(kInspectorSlideMs);
    inspectorSlide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(inspectorSlide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& width) { setInspectorColumnWidth(width.toInt()); });
    connect(inspectorSlide_, &QVariantAnimation::finished, this, &MainWindowView::inspectorSlideEnded);
    // The starting state is applied directly, with no slide.
    inspectorShown_ = vm_.showInspector();
    inspector_->setVisible(inspectorShown_);

    // Undo, Redo and the canvas keys act only while this window is the active one.
    vm_.setMainWindow(this);
    connect(&vm_, &StudioViewModel::changed, this, &MainWindowView::refresh);
    refresh();
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::refresh() {
    showInspectorColumn(vm_.showInspector());
    // The alert is opened only once per pending switch and closed when the view model no longer
    // has one pending.
    if (vm_.pendingModeSwitch() && modeSwitchAlert_ == nullptr)
        presentModeSwitchAlert();
    else if (!vm_.pendingModeSwitch() && modeSwitchAlert_ != nullptr)
        modeSwitchAlert_->reject();
}

// ---- the inspector column ----

void MainWindowView::showInspectorColumn(bool shown) {
    // Without this guard every refresh() would restart the slide.
    if (shown == inspectorShown_)
        return;
    inspectorShown_ = shown;
    // A hidden window or a reduced-motion preference stops any slide in progress and jumps
    // straight to the end state.
    if (!isVisible() || prefersReducedMotion()) {
        inspectorSlide_->stop();
        inspectorSlideEnded();
        return;
    }
    // A hidden column slides from width 0.
    const int from = inspector_->isVisible() ? inspector_->width() : 0;
    // The column may be narrower than its minimum while it slides.
    inspector_->setMinimumWidth(0);
    if (shown) {
        // When showing, the column is made visible at its start width before the animation begins.
        inspector_->setVisible(true);
        setInspectorColumnWidth(from);
    }
    inspectorSlide_->stop();
    inspectorSlide_->setStartValue(from);
    inspectorSlide_->setEndValue(shown ? kInspectorIdealWidth : 0);
    inspectorSlide_->start();
}

// The inspector's width is taken from the stage only, so the sidebar keeps its width; e.g. stage
// 800 and inspector 0, set to 100, gives stage 700 and inspector 100.
void MainWindowView::setInspectorColumnWidth(int width) {
    QList<int> sizes = columns_->sizes();
    const int total = sizes[1] + sizes[2];
    sizes[2] = width;
    sizes[1] = total - width;
    columns_->setSizes(sizes);
}

// Restores the minimum width dropped for the slide; a shown column ends at no less than its
// minimum.
void MainWindowView::inspectorSlideEnded() {
    inspector_->setMinimumWidth(kInspectorMinimumWidth);
    inspector_->setVisible(inspectorShown_);
    if (inspectorShown_ && isVisible())
        setInspectorColumnWidth(std::max(inspector_->width(), kInspectorMinimumWidth));
}

void MainWindowView::presentModeSwitchAlert() {
    // The returned dialog is kept so refresh() neither opens a second one nor misses closing it.
    modeSwitchAlert_ = inspector::openConfirmation(
        this, modeSwitchAlertTitle(vm_.pendingModeSwitch()),
        QStringLiteral(
            "Switching trace modes runs a new trace and replaces your current manual edits for this item."),
        QStringLiteral("Re-trace"), [this](bool confirmed) {
            // Cleared first, so a refresh() caused by confirming or cancelling does not close a
            // dialog that has already been answered.
            modeSwitchAlert_ = nullptr;
            // Re-trace takes the pending mode, so it runs before anything clears it; every other
            // way out drops the mode and puts the picker back on the session's.
            if (confirmed)
                vm_.confirmPendingModeSwitch();
            else
                vm_.cancelPendingModeSwitch();
        });
}

// ---- focus order ----

QList<QWidget*> MainWindowView::tabOrder() const {
    // Toolbar controls come first, keeping only the ones Tab can reach.
    QList<QWidget*> order = toolbar_->controls();
    order.erase(
        std::remove_if(order.begin(), order.end(), [this](QWidget* w) { return !reachableByTab(w, this); }),
        order.end());
    // Each column in its own focus-chain order.
    for (QWidget* column : {static_cast<QWidget*>(sidebar_), static_cast<QWidget*>(stage_),
                            static_cast<QWidget*>(inspector_)}) {
        if (!column->isVisibleTo(this))
            continue;
        // Walks the window's whole focus chain once per column and keeps only that column's
        // Tab-reachable descendants.
        QWidget* start = const_cast<MainWindowView*>(this);
        for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
            if (column->isAncestorOf(w) && reachableByTab(w, this))
                order << w;
    }
    return order;
}

bool MainWindowView::focusNextPrevChild(bool next) {
    const QList<QWidget*> order = tabOrder();
    // With nothing reachable, Qt's own focus handling takes over.
    if (order.isEmpty())
        return QMainWindow::focusNextPrevChild(next);
    QWidget* current = focusWidget();
    qsizetype at = -1;
    // Climbs the parents, so focus on an inner widget that is not in the order counts as its
    // nearest listed ancestor.
    for (QWidget* w = current; w != nullptr && at < 0; w = w->parentWidget()) at = order.indexOf(w);
    const qsizetype count = order.size();
    // Wraps at both ends: with 5 entries, going back from index 0 gives ((0 - 1) % 5 + 5) % 5 = 4.
    // Focus that is not in the order goes to the first entry, or to the last when going back.
    const qsizetype target =
        at < 0 ? (next ? 0 : count - 1) : ((at + (next ? 1 : -1)) % count + count) % count;
    order[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---- drops ----

void MainWindowView::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry files or image data which dropContents recognises are accepted; the
    // view model is told the window is targeted.
    if (event->mimeData() == nullptr || dropContents(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    vm_.setIsWindowDropTargeted(true);
}

void MainWindowView::dragMoveEvent(QDragMoveEvent* event) {
    // Reached only after an accepted enter, so each move is accepted.
    event->acceptProposedAction();
}

void MainWindowView::dragLeaveEvent(QDragLeaveEvent* event) {
    vm_.setIsWindowDropTargeted(false);
    event->accept();
}

void MainWindowView::dropEvent(QDropEvent* event) {
    // The targeted state is cleared before anything else, even for a drop that is then ignored.
    vm_.setIsWindowDropTargeted(false);
    // Missing MIME data counts as an empty drop.
    const DropContents contents = event->mimeData() ? dropContents(*event->mimeData()) : DropContents{};
    if (contents.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // One call for the whole drop: the view model sorts the files and selects the first.
    if (!contents.files.empty())
        vm_.enqueueFiles(contents.files);
    else
        vm_.enqueueDroppedImageData(contents.imageData);
}

}  // namespace qv::app
