/*
 * Declares the Layers tab as two InspectorSection widgets, which LayersInspectorTab holds and
 * exposes through accessors. Each section is refreshed through present() with the shown inspector
 * state. Each section exposes what it builds: the retrace confirmation box, or the current layer
 * rows.
 */
#pragma once
// The Layers tab: "Accuracy Controls" (strip solid backgrounds, snap to the source's exact colours,
// isolate the subject) and the semantic layer list, whose rows hide and show layers and point the
// canvas at them.

#include <optional>
#include <string>
#include <vector>

#include "app/views/inspector/inspector_tab_view.h"

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace qv::app::inspector {

class BusyButton;
class LayerRow;
class SwitchToggle;

class AccuracyControlsSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit AccuracyControlsSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;
    // Starts null, so callers must check it before use. It returns whatever box showConfirmation
    // last left in this member.
    QMessageBox* retraceConfirmation() const { return confirmation_; }

  private:
    void showConfirmation(bool pending);

    SwitchToggle* stripBackground_;
    QLabel* snapLabel_;
    SwitchToggle* colorSnap_;
    QLabel* snapCaption_;
    BusyButton* isolation_;
    bool isolationReverts_ = false;
    QMessageBox* confirmation_ = nullptr;
};

class SemanticLayersSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit SemanticLayersSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;
    // Returned by const reference. The rows stay owned by the section and are replaced whenever
    // rebuildRows runs.
    const std::vector<LayerRow*>& rows() const { return rows_; }

  private:
    void rebuildRows(const std::vector<LayerInfo>& layers);
    void focusMoved(QWidget* now);

    QLabel* header_;
    QPushButton* showAll_;
    QLabel* empty_;
    QVBoxLayout* rowsColumn_;
    std::vector<LayerRow*> rows_;
    // An empty optional means no layer ID is recorded.
    std::optional<std::string> focusedLayerID_;
};

class LayersInspectorTab : public InspectorTabView {
    Q_OBJECT

  public:
    explicit LayersInspectorTab(StudioViewModel& vm, QWidget* parent = nullptr);

    AccuracyControlsSection* accuracy() const { return accuracy_; }
    SemanticLayersSection* layers() const { return layers_; }

  private:
    AccuracyControlsSection* accuracy_;
    SemanticLayersSection* layers_;
};

}  // namespace qv::app::inspector
