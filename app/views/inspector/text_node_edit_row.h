#pragma once
// One live text element of the candidate: its label, a field for its content and a font picker;
// with a backup of the glyph paths it replaced, also "Revert to Paths". Every keystroke becomes
// the node's text override at once (the view model renders once typing pauses); the field follows
// the committed text again whenever that changes by other means (Undo, Redo, a reset, a bake).

#include <cstdint>
#include <string>

#include <QFrame>

#include "app/model/inspection_records.h"
#include "app/viewmodels/studio_view_model.h"

class QLabel;
class QLineEdit;

namespace qv::app::inspector {

class BusyButton;
class SearchableFontPicker;

class TextNodeEditRow : public QFrame {
    Q_OBJECT

  public:
    // `identity` tells rows of different sessions and candidates apart: a row is made anew, with
    // a fresh draft, when it changes.
    TextNodeEditRow(StudioViewModel& vm, std::string identity, const TextNodeInfo& node,
                    const CandidateSessionState& state, QWidget* parent = nullptr);

    const std::string& identity() const { return identity_; }
    void present(const TextNodeInfo& node, const CandidateSessionState& state, bool busy);

    QLineEdit* textField() const { return field_; }
    SearchableFontPicker* fontPicker() const { return picker_; }
    BusyButton* revertButton() const { return revert_; }

  signals:
    void acted();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string modelTextOf(const CandidateSessionState& state) const;

    StudioViewModel& vm_;
    std::string identity_;
    TextNodeInfo node_;
    std::string modelText_;
    QLabel* label_;
    BusyButton* revert_;
    QLineEdit* field_;
    SearchableFontPicker* picker_;
};

// "Text #3" for the node of index 2 without an id; its id otherwise.
std::string textNodeLabel(const TextNodeInfo& node);

}  // namespace qv::app::inspector
