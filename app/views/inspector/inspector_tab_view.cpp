/*
 * Provides the shared base of inspector tabs. shownOf gathers the view model's selected session,
 * its result, the selected candidate and the active candidate state into one bundle, or nothing if
 * any is missing. InspectorTabView is a scroll area whose column holds sections, with dividers
 * between them, above a trailing stretch. refresh passes the bundle first to presentFrame and then
 * to each section in the order they were added. Each section's acted signal is wired back to
 * refresh, so a user action is followed by a redraw from the view model. chainTabOrder walks
 * nested layouts to set the Tab order.
 */
#include "app/views/inspector/inspector_tab_view.h"

#include <QLayout>
#include <QVBoxLayout>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {
namespace {

constexpr int kTabSpacing = 14;
constexpr int kTabPadding = 14;

void collectFocusable(QLayout* layout, std::vector<QWidget*>& out);

void collectFocusable(QWidget* widget, std::vector<QWidget*>& out) {
    // Separate windows keep their own tab chain, so they are skipped along with their children.
    if (widget->isWindow())
        return;
    // A nested scroll area contributes the controls of its content rather than itself.
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        if (scroll->widget())
            collectFocusable(scroll->widget(), out);
        return;
    }
    // A widget is listed if it takes Tab focus itself or has a focus proxy. Either way its layout
    // is walked after it, so its children follow it in the chain.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr)
        out.push_back(widget);
    else if (widget->focusProxy() != nullptr)
        out.push_back(widget);
    if (widget->layout())
        collectFocusable(widget->layout(), out);
}

void collectFocusable(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            collectFocusable(widget, out);
        else if (QLayout* inner = item->layout())
            collectFocusable(inner, out);
    }
}

}  // namespace

std::optional<InspectorShown> shownOf(const StudioViewModel& vm) {
    const CandidateSessionState* state = vm.activeCandidateState();
    const SessionItem* session = vm.selectedSession();
    const CandidateDTO* candidate = vm.selectedCandidate();
    if (state == nullptr || session == nullptr || !session->result || candidate == nullptr)
        return std::nullopt;
    return InspectorShown{*session, *session->result, *candidate, *state};
}

InspectorSection::InspectorSection(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {}

void InspectorSection::act(const std::function<void()>& action) {
    action();
    emit acted();
}

InspectorTabView::InspectorTabView(StudioViewModel& vm, QWidget* parent)
    : QScrollArea(parent), vm_(vm), column_(nullptr) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(kTabPadding, kTabPadding, kTabPadding, kTabPadding);
    column_->setSpacing(kTabSpacing);
    column_->addStretch(1);
    setWidget(content);
}

void InspectorTabView::addSection(InspectorSection* section) {
    // The stretch stays last, below every section.
    const int end = column_->count() - 1;
    if (!sections_.empty())
        column_->insertWidget(end, makeDivider());
    column_->insertWidget(column_->count() - 1, section);
    sections_.push_back(section);
    connect(section, &InspectorSection::acted, this, &InspectorTabView::refresh);
}

void InspectorTabView::refresh() {
    const std::optional<InspectorShown> shown = shownOf(vm_);
    // Without an editable result, every section keeps showing what it showed last.
    if (!shown)
        return;
    presentFrame(*shown);
    for (InspectorSection* section : sections_) section->present(*shown);
}

void chainTabOrder(QWidget* root) {
    std::vector<QWidget*> order;
    if (root->layout())
        collectFocusable(root->layout(), order);
    // Consecutive pairs link into one chain; with fewer than two controls nothing is set.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace qv::app::inspector
