/*
 * Builds the Layers tab from two sections: accuracy switches with a subject-isolation button, and
 * the list of semantic layers. Each click runs through act, which calls the view model and then
 * has the tab redraw, so controls end up showing the view model's state rather than their own
 * toggled state. The colour-snap switch only requests a change; while the view model holds a
 * pending value, present keeps a confirmation dialog open, and its answer confirms or cancels the
 * re-trace. The layer list keeps its rows while the ids match in order and rebuilds them
 * otherwise. Keyboard focus on an eye button marks that layer as hovered, as the pointer does.
 */
#include "app/views/inspector/layers_inspector_tab.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/confirmation_alert.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/layer_row.h"
#include "app/views/inspector/option_row.h"
#include "app/views/inspector/switch_toggle.h"

namespace qv::app::inspector {
namespace {

// A trace counts as pixel-based when the view model's selected mode is facetor, or when the
// result's route decision recorded facetor as its selected mode.
bool isPixelTrace(const StudioViewModel& vm, const CompleteResultDTO& result) {
    return vm.selectedMode() == TraceMode::facetor ||
           (result.routeDecision && result.routeDecision->selectedMode == rawValue(TraceMode::facetor));
}

}  // namespace

// ---- Accuracy Controls ----

AccuracyControlsSection::AccuracyControlsSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      stripBackground_(new SwitchToggle(QStringLiteral("Transparent Background"))),
      snapLabel_(nullptr),
      colorSnap_(new SwitchToggle(QStringLiteral("Exact Source Colors"))),
      snapCaption_(makeLabel(QStringLiteral("AI traces only \u2014 Vurur Arizu already matches source pixels."),
                             TextStyle::caption2, Tone::secondary)),
      isolation_(new BusyButton(QStringLiteral("Isolate Subject (on-device)"), QStringLiteral("person.crop.rectangle"),
                                ControlSize::small)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeSectionTitle(QStringLiteral("Accuracy Controls")));
    column->addWidget(new OptionRow(QStringLiteral("Transparent Background"), stripBackground_,
                                    QStringLiteral("Removes solid full-canvas background rectangles")));
    auto* snapBlock = new QVBoxLayout;
    snapBlock->setSpacing(3);
    auto* snapRow = new OptionRow(QStringLiteral("Exact Source Colors"), colorSnap_,
                                  QStringLiteral("Snaps AI-generated colors to exact source image colors"));
    snapLabel_ = snapRow->label();
    snapBlock->addWidget(snapRow);
    snapCaption_->setWordWrap(true);
    snapBlock->addWidget(snapCaption_);
    column->addLayout(snapBlock);
    column->addWidget(isolation_);

    // clicked, not toggled, is connected: only user clicks reach the view model, so setChecked in
    // present never feeds back into it.
    connect(stripBackground_, &QCheckBox::clicked, this,
            [this](bool on) { act([&] { vm_.setStripBackground(on); }); });
    // Only a request: the redraw after act sets the switch back to colorSnapEnabled(), which a
    // request alone may leave unchanged.
    connect(colorSnap_, &QCheckBox::clicked, this,
            [this](bool on) { act([&] { vm_.requestColorSnapToggle(on); }); });
    // One button does two jobs; isolationReverts_, set in present, decides which action a click
    // takes.
    connect(isolation_, &QPushButton::clicked, this, [this] {
        act([&] {
            if (isolationReverts_)
                vm_.revertVisionBackground();
            else
                vm_.isolateSubjectWithVision();
        });
    });
}

void AccuracyControlsSection::present(const InspectorShown& shown) {
    // With no explicit choice in the state, the switch shows whether the result has alpha.
    stripBackground_->setChecked(shown.state.stripBackground.value_or(shown.result.hasAlpha));
    const bool pixelTrace = isPixelTrace(vm_, shown.result);
    setTone(snapLabel_, pixelTrace ? Tone::secondary : Tone::primary);
    colorSnap_->setEnabled(!pixelTrace);
    colorSnap_->setChecked(vm_.colorSnapEnabled());
    snapCaption_->setVisible(pixelTrace);

    isolationReverts_ = shown.session.bgRemovedByVision;
    if (isolationReverts_)
        isolation_->setFace(QStringLiteral("Revert Isolated BG"), QStringLiteral("arrow.uturn.backward"));
    else
        isolation_->setFace(QStringLiteral("Isolate Subject (on-device)"), QStringLiteral("person.crop.rectangle"));
    // The button shows busy only while an isolation runs and it is not in revert mode.
    isolation_->setBusy(!isolationReverts_ && vm_.isIsolatingVision(), QStringLiteral("Isolating Subject\u2026"));
    // It is disabled during any trace run or isolation, and that includes revert mode.
    isolation_->setEnabled(!vm_.isRunning() && !vm_.isIsolatingVision());

    // At each redraw, whether a confirmation is open follows whether the view model has a pending
    // value.
    showConfirmation(vm_.pendingColorSnapValue().has_value());
}

void AccuracyControlsSection::showConfirmation(bool pending) {
    // At most one dialog opens, because confirmation_ stays set until the dialog's callback clears
    // it.
    if (pending && confirmation_ == nullptr) {
        confirmation_ = openConfirmation(
            this, QStringLiteral("Re-trace with Exact Source Colors?"),
            QStringLiteral("Changing Exact Source Colors runs a fresh trace and will replace your current layer, "
                           "color, and cut edits."),
            QStringLiteral("Re-trace"), [this](bool confirmed) {
                // It is cleared before the view-model calls, so a redraw they cause does not count
                // this closing dialog as open or queue a reject on it.
                confirmation_ = nullptr;
                // The button's own action first; the dismissal then finds nothing waiting.
                if (confirmed)
                    vm_.confirmPendingColorSnapRetrace();
                vm_.cancelPendingColorSnapRetrace();
            });
    } else if (!pending && confirmation_ != nullptr) {
        // Resolved elsewhere; closing it here would call into the view model while it is being
        // shown, so it closes once this redraw is over.
        QMetaObject::invokeMethod(confirmation_, &QMessageBox::reject, Qt::QueuedConnection);
    }
}

// ---- Semantic Layers ----

SemanticLayersSection::SemanticLayersSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      header_(makeSectionTitle({})),
      showAll_(makeButton(QStringLiteral("Show All"), {}, ControlSize::mini)),
      empty_(makeLabel(QStringLiteral("No named groups in this trace. Semantic layers are created in AI mode."),
                       TextStyle::caption, Tone::secondary)),
      rowsColumn_(new QVBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header_);
    headerRow->addStretch(1);
    headerRow->addWidget(showAll_);
    column->addLayout(headerRow);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(0, 6, 0, 6);
    column->addWidget(empty_);
    rowsColumn_->setSpacing(6);
    column->addLayout(rowsColumn_);
    connect(showAll_, &QPushButton::clicked, this, [this] { act([&] { vm_.showAllLayers(); }); });
    // Listens to focus changes across the whole application; passing this as context ends the
    // connection when the section is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

void SemanticLayersSection::present(const InspectorShown& shown) {
    const std::vector<LayerInfo>& layers = shown.state.inspection.layers;
    header_->setText(QStringLiteral("Semantic Layers (") + QString::number(layers.size()) + QStringLiteral(")"));
    // Show All appears only while some layer is hidden.
    showAll_->setVisible(!shown.state.hiddenLayers.empty());
    empty_->setVisible(layers.empty());
    // Rows are kept or rebuilt first, so in the loop below rows_ and layers have the same length
    // and order.
    rebuildRows(layers);
    for (std::size_t i = 0; i < layers.size(); ++i)
        rows_[i]->present(layers[i], vm_.hoveredLayerID() == layers[i].id);
}

void SemanticLayersSection::rebuildRows(const std::vector<LayerInfo>& layers) {
    bool same = rows_.size() == layers.size();
    // Example: rows a,b with layers a,b keep both rows, while layers b,a or a,b,c replace every
    // row.
    for (std::size_t i = 0; same && i < layers.size(); ++i) same = rows_[i]->layerID() == layers[i].id;
    if (same)
        return;
    for (LayerRow* row : rows_) {
        // retireWidget defers deletion, so a row whose click led to this rebuild is not destroyed
        // inside its own handler.
        retireWidget(row);
    }
    rows_.clear();
    for (const LayerInfo& layer : layers) {
        auto* row = new LayerRow(vm_, layer.id);
        // A row's action is forwarded as the section's acted, which reaches the tab's refresh.
        connect(row, &LayerRow::acted, this, &InspectorSection::acted);
        rowsColumn_->addWidget(row);
        rows_.push_back(row);
    }
}

void SemanticLayersSection::focusMoved(QWidget* now) {
    std::optional<std::string> focused;
    // Focus on anything other than an eye button yields no id.
    for (const LayerRow* row : rows_)
        if (row->visibilityButton() == now)
            focused = row->layerID();
    // When the focus target is unchanged nothing happens, so focus moving among other widgets does
    // not clear a hover the pointer set.
    if (focused == focusedLayerID_)
        return;
    focusedLayerID_ = focused;
    vm_.setHoveredLayerID(focused);
}

LayersInspectorTab::LayersInspectorTab(StudioViewModel& vm, QWidget* parent)
    : InspectorTabView(vm, parent),
      accuracy_(new AccuracyControlsSection(vm)),
      layers_(new SemanticLayersSection(vm)) {
    // Accuracy controls come first; addSection puts a divider before the layer list.
    addSection(accuracy_);
    addSection(layers_);
}

}  // namespace qv::app::inspector
