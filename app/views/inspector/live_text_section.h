#pragma once
// "Live Text Elements": the candidate's live text, one edit row per text element, with text
// recovery from the source image and outlining of every text element into paths.

#include <functional>
#include <string>
#include <vector>

#include "app/views/inspector/inspector_tab_view.h"

class QLabel;
class QVBoxLayout;

namespace qv::app::inspector {

class BusyButton;
class TextNodeEditRow;

class LiveTextSection : public InspectorSection {
    Q_OBJECT

  public:
    // `formOpen` tells whether the tab's new-palette form is open: the recover button then steps
    // back from the prominent style.
    LiveTextSection(StudioViewModel& vm, std::function<bool()> formOpen, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    BusyButton* recoverButton() const { return recover_; }
    BusyButton* outlineButton() const { return outline_; }
    const std::vector<TextNodeEditRow*>& rows() const { return rows_; }

  private:
    void rebuildRows(const InspectorShown& shown);

    std::function<bool()> formOpen_;
    QLabel* header_;
    BusyButton* recover_;
    BusyButton* outline_;
    QLabel* empty_;
    QVBoxLayout* rowsColumn_;
    std::vector<TextNodeEditRow*> rows_;
};

}  // namespace qv::app::inspector
