#pragma once
// The Color & Text tab's colour list: the candidate's colours as swap rows, or, while a brand rule
// transforms them, as read-only rows under a notice (a click copies the hex). The first eight show
// until the list is expanded.

#include <string>
#include <vector>

#include "app/views/inspector/inspector_tab_view.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::app::inspector {

class ColorSwapRow;

// The colours the list shows: the candidate's own before transforms, or what the transformed SVG
// really uses while a brand rule is active (or when the candidate has none of its own).
const std::vector<ColorEntry>& displayedColors(const CandidateSessionState& state);

class SwatchesSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit SwatchesSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    const std::vector<ColorSwapRow*>& swapRows() const { return swapRows_; }
    const std::vector<QWidget*>& rows() const { return rows_; }
    QPushButton* showAllButton() const { return showAll_; }

  private:
    void rebuildRows(const std::vector<ColorEntry>& visible, bool readOnly);

    QLabel* header_;
    QPushButton* resetSwatches_;
    QLabel* pausedNotice_;
    QLabel* empty_;
    QVBoxLayout* rowsColumn_;
    QPushButton* showAll_;
    bool showAllSwatches_ = false;
    bool rowsReadOnly_ = false;
    std::vector<std::string> rowHexes_;
    std::vector<QWidget*> rows_;
    std::vector<ColorSwapRow*> swapRows_;
};

}  // namespace qv::app::inspector
