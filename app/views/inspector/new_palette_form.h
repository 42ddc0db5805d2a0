#pragma once
// The new-palette form of the Color & Text tab: a name, a list of hex colours as typed or pasted,
// a preview of the colours it holds and what it ignores, and "Save & Apply Palette". Escape
// anywhere in it cancels it.

#include <QFrame>

#include "app/services/brand_palette.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::app::inspector {

class NewPaletteForm : public QFrame {
    Q_OBJECT

  public:
    explicit NewPaletteForm(QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* colorsField() const { return colors_; }
    QPushButton* saveButton() const { return save_; }
    // Empties both fields.
    void clear();
    // What the colours field holds, parsed as the palette store parses it.
    BrandPalettes::ParsedHexList parsed() const;

  signals:
    void saveRequested();
    void cancelRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void showParsed();

    QLineEdit* name_;
    QLineEdit* colors_;
    QWidget* preview_;
    QHBoxLayout* previewDots_;
    QLabel* previewCount_;
    QLabel* hint_;
    QLabel* invalid_;
    QLabel* beyondLimit_;
    QPushButton* save_;
};

}  // namespace qv::app::inspector
