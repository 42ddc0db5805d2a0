#pragma once
// One traced colour of the Color & Text tab with what the user made of it: a well showing the
// colour in effect (it opens a colour panel; every colour picked there replaces the traced colour
// everywhere in the candidate), its hex text as a copy button, a reset while it is replaced, and
// how often it is used. The replacement lives in the candidate's colour overrides; the view
// model merges a drag through the panel into one render and one undo step.

#include <string>

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "app/model/inspection_records.h"
#include "app/viewmodels/studio_view_model.h"

#include <QColorDialog>
class QLabel;
class QToolButton;

namespace qv::app::inspector {

// The colour well: a swatch that opens the colour panel.
class ColorWell : public QPushButton {
    Q_OBJECT

  public:
    explicit ColorWell(QWidget* parent = nullptr);
    void setShownColor(const QColor& color);
    const QColor& shownColor() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
};

class ColorSwapRow : public QWidget {
    Q_OBJECT

  public:
    ColorSwapRow(StudioViewModel& vm, const std::string& baseHex, QWidget* parent = nullptr);
    ~ColorSwapRow() override;

    const std::string& baseHex() const { return baseHex_; }
    void present(const ColorEntry& baseEntry, const CandidateSessionState& state);

    ColorWell* well() const { return well_; }
    QPushButton* copyButton() const { return copy_; }
    QToolButton* resetButton() const { return reset_; }
    // The colour panel while it is open.
    QColorDialog* colorPanel() const { return panel_; }

  signals:
    void acted();

  private:
    void openPanel();
    void colorPicked(const QColor& color);

    StudioViewModel& vm_;
    std::string baseHex_;
    std::string effectiveHex_;
    ColorWell* well_;
    QPushButton* copy_;
    QToolButton* reset_;
    QLabel* count_;
    QPointer<QColorDialog> panel_;
};

// "Copied #0A84FF": the hex on the clipboard as plain text, and the toast that says so.
void copyHexToClipboard(StudioViewModel& vm, const std::string& upperHex);

}  // namespace qv::app::inspector
