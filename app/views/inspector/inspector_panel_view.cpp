/*
 * Hosts the inspector panel: a tab picker on top, and below it a slot showing either the edit view
 * or a status placeholder. Every view-model change calls refresh. refresh chooses the content kind
 * with contentNow and rebuilds the slot only when that kind changes, then updates the header and
 * the current tab, or the placeholder's detail. The edit view keeps one tab widget, made for the
 * view model's current tab and replaced when that tab changes. Child pointers are cleared whenever
 * content is retired, so each refresh path touches only the widgets that exist for content_.
 */
#include "app/views/inspector/inspector_panel_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/inspector/colors_and_text_inspector_tab.h"
#include "app/views/inspector/confirmation_alert.h"
#include "app/views/inspector/eliding_label.h"
#include "app/views/inspector/export_inspector_tab.h"
#include "app/views/inspector/fabrication_inspector_tab.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/inspector_texts.h"
#include "app/views/inspector/layers_inspector_tab.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/inspector/status_placeholder.h"
#include "app/views/keyboard_activation.h"
#include "app/views/studio_icons.h"

namespace qv::app {

using inspector::ControlSize;
using inspector::InspectorTabView;
using inspector::SegmentedControl;
using inspector::StatusPlaceholder;
using inspector::TextStyle;
using inspector::Tone;

namespace {

// The picker's values are the tabs' ids. The chosen handler reads them back with fromRawValue, and
// refresh selects by id.
std::vector<SegmentedControl::Segment> tabSegments() {
    std::vector<SegmentedControl::Segment> segments;
    for (const InspectorTab tab : allCases<InspectorTab>())
        segments.push_back({QString::fromStdString(label(tab)), QString::fromStdString(id(tab))});
    return segments;
}

// The fallback covers an enum value outside the listed cases.
InspectorTabView* makeTab(InspectorTab tab, StudioViewModel& vm) {
    switch (tab) {
        case InspectorTab::layers: return new inspector::LayersInspectorTab(vm);
        case InspectorTab::colorsAndText: return new inspector::ColorsAndTextInspectorTab(vm);
        case InspectorTab::fabrication: return new inspector::FabricationInspectorTab(vm);
        case InspectorTab::exportTab: return new inspector::ExportInspectorTab(vm);
    }
    return new inspector::LayersInspectorTab(vm);
}

QPushButton* makeHistoryButton(const QString& symbol, const QString& help, const QString& accessibleName) {
    QPushButton* button = inspector::makeButton({}, symbol, ControlSize::mini);
    button->setMinimumWidth(28);
    button->setToolTip(help);
    button->setAccessibleName(accessibleName);
    return button;
}

}  // namespace

InspectorPanelView::InspectorPanelView(StudioViewModel& vm, QWidget* parent)
    : QWidget(parent), vm_(vm), tabPicker_(new SegmentedControl(QStringLiteral("Inspector"), tabSegments())) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(10, 10, 10, 8);
    pickerRow->addWidget(tabPicker_);
    column->addLayout(pickerRow);
    column->addWidget(inspector::makeDivider());
    contentSlot_ = new QVBoxLayout;
    contentSlot_->setContentsMargins(0, 0, 0, 0);
    contentSlot_->setSpacing(0);
    column->addLayout(contentSlot_, 1);

    // refresh runs even when the value does not parse, so the picker snaps back to the view
    // model's tab.
    connect(tabPicker_, &SegmentedControl::chosen, this, [this](const QString& value) {
        if (const auto tab = fromRawValue<InspectorTab>(value.toStdString()))
            vm_.setInspectorTab(*tab);
        refresh();
    });
    connect(&vm_, &StudioViewModel::changed, this, &InspectorPanelView::refresh);
    // Set before the first refresh. changeEvent ignores palette events until then, because the
    // widgets they would touch do not exist yet.
    built_ = true;
    refresh();
}

// Edit content wins whenever there is something to inspect. Otherwise the selected session
// decides: running, then failed, then queued.
InspectorPanelView::Content InspectorPanelView::contentNow() const {
    if (inspector::shownOf(vm_))
        return Content::edit;
    const SessionItem* session = vm_.selectedSession();
    if (session == nullptr)
        return Content::idle;
    if (vm_.isTracing(session->id))
        return Content::running;
    if (session->errorMessage)
        return Content::failed;
    return Content::queued;
}

void InspectorPanelView::refresh() {
    tabPicker_->setCurrentValue(QString::fromStdString(id(vm_.inspectorTab())));
    const Content now = contentNow();
    // Content is rebuilt only when its kind changes, so open controls survive ordinary updates.
    if (now != content_)
        showContent(now);
    if (content_ == Content::edit) {
        refreshHeader();
        refreshTab();
    } else {
        refreshPlaceholder();
    }
    // Done after every refresh because content or tab widgets may have been replaced.
    inspector::chainTabOrder(this);
}

void InspectorPanelView::showContent(Content content) {
    // Dismisses an open reset confirmation first, since the header whose button opened it is about
    // to be retired.
    if (resetConfirmation_)
        resetConfirmation_->reject();
    inspector::retireWidget(contentWidget_);
    // Clears pointers into the retired content so later refreshes cannot reach widgets of a
    // different kind.
    sizeLabel_ = nullptr;
    undo_ = redo_ = nullptr;
    reset_ = nullptr;
    tabSlot_ = nullptr;
    tab_ = nullptr;
    placeholder_ = nullptr;
    content_ = content;
    switch (content) {
        case Content::edit: contentWidget_ = makeEditView(); break;
        case Content::running: placeholder_ = new StatusPlaceholder(StatusPlaceholder::Form::running); break;
        case Content::failed: placeholder_ = new StatusPlaceholder(StatusPlaceholder::Form::failed); break;
        case Content::queued: placeholder_ = new StatusPlaceholder(StatusPlaceholder::Form::queued); break;
        // none also shows the idle placeholder.
        case Content::idle:
        case Content::none: placeholder_ = new StatusPlaceholder(StatusPlaceholder::Form::idle); break;
    }
    if (placeholder_)
        contentWidget_ = placeholder_;
    contentSlot_->addWidget(contentWidget_);
    contentWidget_->show();
}

QWidget* InspectorPanelView::makeEditView() {
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 7, 12, 7);
    header->setSpacing(6);
    sizeLabel_ = new inspector::ElidingLabel;
    sizeLabel_->setFont(inspector::textFont(TextStyle::caption, QFont::Normal, true));
    inspector::setTone(sizeLabel_, Tone::secondary);
    undo_ = makeHistoryButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo last edit (Ctrl+Z)"),
                              QStringLiteral("Undo last edit"));
    redo_ = makeHistoryButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo last edit (Ctrl+Shift+Z)"),
                              QStringLiteral("Redo last edit"));
    reset_ = inspector::makeButton(QStringLiteral("Reset"), {}, ControlSize::mini);
    reset_->setToolTip(QStringLiteral("Reset all layer, color, text, and cut edits"));
    reset_->setAccessibleName(QStringLiteral("Reset all edits"));
    header->addWidget(sizeLabel_, 1);
    header->addSpacing(4);
    header->addWidget(undo_);
    header->addWidget(redo_);
    header->addWidget(reset_);
    column->addLayout(header);
    column->addWidget(inspector::makeDivider());
    tabSlot_ = new QVBoxLayout;
    tabSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(tabSlot_, 1);
    connect(undo_, &QPushButton::clicked, this, [this] { vm_.undoActiveEdits(); });
    connect(redo_, &QPushButton::clicked, this, [this] { vm_.redoActiveEdits(); });
    connect(reset_, &QPushButton::clicked, this, &InspectorPanelView::confirmReset);
    return view;
}

void InspectorPanelView::refreshHeader() {
    // Dereferenced without a check: refresh calls this only for edit content, which contentNow
    // picks only when shownOf has a value.
    const std::optional<inspector::InspectorShown> shown = inspector::shownOf(vm_);
    const QString size =
        QString::fromStdString(inspector::imageSizeText(shown->result.origWidth, shown->result.origHeight));
    if (sizeLabel_->text() != size)
        sizeLabel_->setText(size);
    undo_->setEnabled(!shown->state.undoStack.empty());
    redo_->setEnabled(!shown->state.redoStack.empty());
    reset_->setEnabled(shown->state.hasManualEdits());
}

void InspectorPanelView::refreshTab() {
    // A new tab is built when none exists or the view model's tab differs; otherwise the existing
    // tab refreshes in place.
    if (tab_ == nullptr || shownTab_ != vm_.inspectorTab()) {
        inspector::retireWidget(tab_);
        shownTab_ = vm_.inspectorTab();
        tab_ = makeTab(shownTab_, vm_);
        tabSlot_->addWidget(tab_);
        tab_->show();
    }
    tab_->refresh();
}

void InspectorPanelView::refreshPlaceholder() {
    const SessionItem* session = vm_.selectedSession();
    switch (content_) {
        case Content::running:
            placeholder_->setDetail(QString::fromStdString(vm_.activeBackendDescription()));
            break;
        case Content::failed:
            // Failed content is chosen only with a selected session that has an error message, so
            // session is non-null here.
            placeholder_->setDetail(QString::fromStdString(session->errorMessage.value_or("")));
            break;
        case Content::queued:
            // Shows the session's mode label followed by " mode".
            placeholder_->setDetail(QString::fromStdString(label(session->mode) + " mode"));
            break;
        default: break;
    }
}

void InspectorPanelView::confirmReset() {
    // Allows only one confirmation at a time; further presses while it is open do nothing.
    if (resetConfirmation_)
        return;
    resetConfirmation_ = inspector::openConfirmation(
        this, QStringLiteral("Reset all edits?"),
        QStringLiteral("This restores the original traced SVG and clears layer, color, text, region, and cut "
                       "edits for this trace."),
        QStringLiteral("Reset All"), [this](bool confirmed) {
            // Cleared before acting, so a reset that changes the view model can open a new
            // confirmation later.
            resetConfirmation_ = nullptr;
            if (confirmed)
                vm_.resetAllEdits();
        });
}

void InspectorPanelView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter activate the focused control when it accepts that; otherwise the key goes
    // to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && activateFocusedControl(focusWidget()))
        return;
    QWidget::keyPressEvent(event);
}

void InspectorPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!built_)
        return;
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
        inspector::reapplyTones(this);
        // Tabs tint their symbols each time they show the state; a placeholder keeps its symbol
        // and has nothing of its own to lose, so it is made again.
        if (placeholder_) {
            const Content shown = content_;
            content_ = Content::none;
            showContent(shown);
        }
        // The refresh refills the detail text, because a rebuilt placeholder starts without it.
        refresh();
    }
}

}  // namespace qv::app
