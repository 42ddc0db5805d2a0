#pragma once
// The font family picker of a live text row: a small button naming the current family; a click
// opens a popover at the button's leading side with a search field and the families in two groups,
// "Top Local Retype Matches" and "Installed Fonts". Choosing a row hands the family to the owner
// and closes the popover; closing it in any way clears the search. The list draws only the rows
// in view and the search is one pass over the names, so thousands of families stay quick.

#include <functional>

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "app/views/inspector/font_choices.h"

class QAbstractListModel;
class QLabel;
class QLineEdit;
class QListView;

namespace qv::app::inspector {

class FontPopover;

class SearchableFontPicker : public QPushButton {
    Q_OBJECT

  public:
    // `choices` is asked for the two lists each time the popover opens.
    SearchableFontPicker(const QString& accessibleName, std::function<FontChoices()> choices,
                         QWidget* parent = nullptr);

    void setCurrentFont(const QString& family);
    const QString& currentFont() const { return currentFont_; }
    // The open popover, or null.
    FontPopover* popover() const;

  signals:
    void familyChosen(const QString& family);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void togglePopover();

    QString currentFont_;
    std::function<FontChoices()> choices_;
    QPointer<FontPopover> popover_;
};

// The popover: fixed at 256 by 300 points.
class FontPopover : public QFrame {
    Q_OBJECT

  public:
    FontPopover(const QStringList& matched, const QStringList& others, const QString& currentFont,
                QWidget* owner);

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    QLabel* emptyText() const { return empty_; }
    // The rows shown now: group headers as "# Header", families as their names.
    QStringList shownRows() const;
    void choose(const QString& family);

  signals:
    void chosen(const QString& family);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void filter();

    QStringList matched_;
    QStringList others_;
    QString currentFont_;
    QWidget* owner_;
    QLineEdit* search_;
    QListView* list_;
    QLabel* empty_;
    QAbstractListModel* model_;
};

}  // namespace qv::app::inspector
