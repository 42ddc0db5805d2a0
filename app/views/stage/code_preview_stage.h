#pragma once
// The canvas in the code display mode: the result as code in one of the six formats, with a bar
// to pick the format, find, change the font size, wrap lines and copy, and an error state with
// Retry when the code cannot be generated. Its wrapping, font size and find counter live as long
// as it does: the stage makes a new one each time the canvas enters the code mode.

#include <optional>

#include <QWidget>

#include "app/model/interface_enums.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace qv::app {

class CodeTextView;
class ElidedLabel;
class StudioViewModel;

// From this width the formats show as a segmented control, else as a pop-up menu.
inline constexpr double kSegmentedFormatsFrom = 860;
// From this width the copy button names the format.
inline constexpr double kCopyNamesFormatFrom = 620;

class CodePreviewStage : public QWidget {
    Q_OBJECT

  public:
    CodePreviewStage(StudioViewModel& vm, QWidget* parent = nullptr);

    void setAvailableWidth(double width);
    // Follows the view model: a format change regenerates the code and, until the user pressed
    // Wrap, wraps exactly the minified SVG.
    void refresh();

    bool wrapLines() const { return wrapLines_; }
    double fontSize() const { return fontSize_; }
    int findTrigger() const { return findTrigger_; }
    bool showsSegmentedPicker() const;
    CodeTextView* textView() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString shownText() const;
    void buildPicker();
    void applyToolState();

    StudioViewModel& vm_;
    double availableWidth_ = 760;
    bool wrapLines_ = false;
    bool userToggledWrap_ = false;
    double fontSize_ = 12;
    int findTrigger_ = 0;
    std::optional<CodeExportFormat> lastFormat_;

    QWidget* header_;
    QWidget* pickerHost_;
    QComboBox* menu_ = nullptr;
    QWidget* segments_ = nullptr;
    QButtonGroup* segmentGroup_ = nullptr;
    QPushButton* find_;
    QToolButton* smaller_;
    QLabel* sizeLabel_;
    QToolButton* larger_;
    QPushButton* wrap_;
    QPushButton* copy_;
    QStackedLayout* content_;
    CodeTextView* text_;
    QWidget* error_;
    ElidedLabel* errorText_;
    QPushButton* viewRaw_;
};

}  // namespace qv::app
