/*
 * Implements the font family picker: a button showing the current family and a chevron, and a
 * popover it builds anew on each click from two lists fetched through the choices callback. In the
 * popover, every edit of the search field re-filters both lists and resets a flat row model in
 * which header rows mark each group, and a delegate draws the headers and the family rows. A
 * click, or Return, Enter or Space in the list, emits chosen with the family, which the picker
 * re-emits as familyChosen, and then closes the popover. Closing deletes the popover, so the
 * picker's QPointer falls to null.
 */
#include "app/views/inspector/searchable_font_picker.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {
namespace {

constexpr int kPopoverWidth = 256;
constexpr int kPopoverHeight = 300;
constexpr int kPopoverPadding = 10;
// Between the button's edge and the popover, where the arrow of a platform popover would be.
constexpr int kPopoverGap = 6;
// This width is kept at each row's left for the checkmark. Family names start kCheckColumn + 6
// into the content, so names line up whether or not a row shows the check.
constexpr int kCheckColumn = 12;

const QString kMatchedHeader = QStringLiteral("Top Local Retype Matches");
const QString kInstalledHeader = QStringLiteral("Installed Fonts");

// These roles start above Qt::UserRole so they never clash with Qt's own roles; isCurrentRole is
// Qt::UserRole + 2.
enum FontRowRole { isHeaderRole = Qt::UserRole + 1, isCurrentRole };

// Headers and families share one flat list; header marks a group title that cannot be selected or
// chosen.
struct FontRow {
    QString text;
    bool header = false;
};

class FontRowsModel : public QAbstractListModel {
  public:
    explicit FontRowsModel(QObject* parent) : QAbstractListModel(parent) {}

    // The whole model is reset rather than changed row by row. The view therefore loses its
    // selection and current index, which the FocusIn handling in eventFilter relies on.
    void setRows(std::vector<FontRow> rows, const QString& currentFont) {
        beginResetModel();
        rows_ = std::move(rows);
        currentFont_ = currentFont;
        endResetModel();
    }
    const std::vector<FontRow>& rows() const { return rows_; }

    // The list is flat: a valid parent has no children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const FontRow& row = rows_[std::size_t(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole: return row.text;
            case isHeaderRole: return row.header;
            case isCurrentRole:
                // A plain comparison ignoring case: the current family may be written otherwise.
                return !row.header && row.text.compare(currentFont_, Qt::CaseInsensitive) == 0;
            default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Headers stay enabled but are not selectable. A click on a header still emits clicked,
        // which is why the click handler checks isHeaderRole.
        return rows_[std::size_t(index.row())].header ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

  private:
    std::vector<FontRow> rows_;
    QString currentFont_;
};

class FontRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One height for every row, headers included, so that the list lays out only the rows in view:
    // a header stands at the foot of its row, its space above inside the row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // For a 14-pixel caption line this gives rows 24 high: 8 of content inset plus 2 of gap
        // between rows. Because every row has the same size, setUniformItemSizes in the popover
        // matches this hint.
        return {kPopoverWidth, QFontMetrics(textFont(TextStyle::caption)).height() + 8 + 2};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect;
        // A header gets no highlight. It is drawn at the bottom left, 6 in from each side and 2 up
        // from the bottom.
        if (index.data(isHeaderRole).toBool()) {
            painter->setFont(textFont(TextStyle::caption2, QFont::DemiBold));
            painter->setPen(toneColor(Tone::secondary));
            painter->drawText(box.adjusted(6, 0, -6, -2), Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
            painter->restore();
            return;
        }
        // Rows stand 2 points apart, each inset 6 and 4 points around its content.
        const QRect row = box.adjusted(0, 1, 0, -1);
        const bool current = index.data(isCurrentRole).toBool();
        if (current || (option.state & QStyle::State_Selected)) {
            QColor tint = toneColor(Tone::accent);
            // The current family gets a lighter tint, 0.12, than a selected row, 0.22. When a row
            // is both current and selected, the current tint wins.
            tint.setAlphaF(current ? 0.12f : 0.22f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(QRectF(row), 4, 4);
        }
        const QRect content = row.adjusted(6, 4, -6, -4);
        if (current) {
            // The checkmark is drawn at the content's left edge, centred vertically, and its side
            // is the symbol size of the caption2 style.
            const int side = symbolPixelSize(TextStyle::caption2);
            const QPixmap check =
                tintedIcon(QStringLiteral("checkmark"), toneColor(Tone::accent), side).pixmap(side, side);
            painter->drawPixmap(QPoint(content.left(), content.center().y() - side / 2), check);
        }
        painter->setFont(textFont(TextStyle::caption));
        painter->setPen(toneColor(Tone::primary));
        // The name is elided on the right so a long family still fits its row.
        const QRect name = content.adjusted(kCheckColumn + 6, 0, 0, 0);
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, name.width()));
        painter->restore();
    }
};

// This cast holds only because model_ is always created as a FontRowsModel in FontPopover's
// constructor.
FontRowsModel* rowsModel(QAbstractListModel* model) { return static_cast<FontRowsModel*>(model); }

}  // namespace

// ---- the button ----

SearchableFontPicker::SearchableFontPicker(const QString& accessibleName, std::function<FontChoices()> choices,
                                           QWidget* parent)
    : QPushButton(parent), choices_(std::move(choices)) {
    setAccessibleName(accessibleName);
    setAutoDefault(false);
    setControlSize(this, ControlSize::small);
    // The button stretches across the row's width, but its height stays fixed.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &SearchableFontPicker::togglePopover);
}

// Once a popover closes it is deleted, so popover_ becomes null. A popover that still exists but
// is hidden also counts as closed here.
FontPopover* SearchableFontPicker::popover() const {
    return popover_ && popover_->isVisible() ? popover_.data() : nullptr;
}

// Setting the same family again does nothing and causes no repaint. The tooltip carries the full
// name because the painted name may be elided.
void SearchableFontPicker::setCurrentFont(const QString& family) {
    if (family == currentFont_)
        return;
    currentFont_ = family;
    setToolTip(family);
    update();
}

void SearchableFontPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the button's bevel; the name and the
    // chevron are painted over it.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    const int chevron = symbolPixelSize(TextStyle::caption2);
    const QRect content = rect().adjusted(8, 0, -8, 0);
    painter.drawPixmap(QPoint(content.right() - chevron, content.center().y() - chevron / 2 + 1),
                       tintedIcon(QStringLiteral("chevron.up.chevron.down"), toneColor(Tone::secondary), chevron)
                           .pixmap(chevron, chevron));
    // The family's name in the interface's own face: a name is read, not previewed, here.
    painter.setFont(textFont(TextStyle::caption));
    painter.setPen(toneColor(Tone::primary));
    // The name stops chevron + 6 short of the content's right edge so it never runs under the
    // chevron.
    const QRect name = content.adjusted(0, 0, -(chevron + 6), 0);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(currentFont_, Qt::ElideRight, name.width()));
}

void SearchableFontPicker::togglePopover() {
    // While a popover is open, a click closes it instead of opening a second one.
    if (popover()) {
        popover_->close();
        return;
    }
    // The lists are fetched fresh on every opening, so changes made since the last opening show
    // up.
    const FontChoices lists = choices_();
    QStringList matched, others;
    for (const std::string& family : lists.matched) matched.append(QString::fromStdString(family));
    for (const std::string& family : lists.others) others.append(QString::fromStdString(family));
    // The popover is parented to the button, so it cannot outlive the button.
    popover_ = new FontPopover(matched, others, currentFont_, this);
    connect(popover_, &FontPopover::chosen, this, &SearchableFontPicker::familyChosen);

    // At the button's leading side, centred on it, kept on the screen.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // For a button at (500, 200) that is 22 high, the popover goes to x = 500 − 256 − 6 = 238 and
    // y = 200 + 11 − 150 = 61.
    QPoint at(topLeft.x() - kPopoverWidth - kPopoverGap, topLeft.y() + height() / 2 - kPopoverHeight / 2);
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // When there is no room on the leading side, the popover moves to the button's trailing
        // side, the same gap away.
        if (at.x() < room.left())
            at.setX(topLeft.x() + width() + kPopoverGap);
        // The std::max keeps the upper bound at or above the lower one on a screen smaller than
        // the popover, since std::clamp needs low ≤ high.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - kPopoverWidth)));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - kPopoverHeight)));
    }
    popover_->move(at);
    popover_->show();
    // Focus goes to the search field so typing filters right away.
    popover_->searchField()->setFocus();
}

// ---- the popover ----

FontPopover::FontPopover(const QStringList& matched, const QStringList& others, const QString& currentFont,
                         QWidget* owner)
    : QFrame(owner, Qt::Popup),
      matched_(matched),
      others_(others),
      currentFont_(currentFont),
      owner_(owner),
      search_(new QLineEdit),
      list_(new QListView),
      empty_(makeLabel(QStringLiteral("No matching fonts"), TextStyle::caption, Tone::secondary)),
      model_(new FontRowsModel(this)) {
    // Closing therefore deletes the popover, which nulls the picker's QPointer and makes the
    // picker build a fresh popover next time.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(kPopoverWidth, kPopoverHeight);
    setAccessibleName(owner->accessibleName());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
    column->setSpacing(8);
    search_->setPlaceholderText(QStringLiteral("Search fonts\u2026"));
    search_->setAccessibleName(QStringLiteral("Search fonts"));
    search_->setFont(textFont(TextStyle::caption));
    search_->setClearButtonEnabled(false);
    column->addWidget(search_);
    list_->setModel(model_);
    list_->setItemDelegate(new FontRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // The view can size every row from a single one, which the delegate's single row height
    // allows.
    list_->setUniformItemSizes(true);
    // With the bar always shown, the list's width stays the same as filtering adds or removes
    // rows.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(QStringLiteral("Font families"));
    // Neither the list nor its viewport fills a background, so the frame's panel shows through
    // behind the rows.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    // The filter catches the list's key presses and focus-in events; see eventFilter.
    list_->installEventFilter(this);
    column->addWidget(list_, 1);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(12, 12, 12, 12);
    column->addWidget(empty_);
    column->addStretch(0);
    connect(search_, &QLineEdit::textChanged, this, &FontPopover::filter);
    // Clicks on headers arrive here too, because headers are enabled, and they are ignored.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.data(isHeaderRole).toBool())
            choose(index.data().toString());
    });
    // With the search still empty, this fills the list with both groups in full.
    filter();
}

// A group's header appears only when the group has rows left after filtering. With 2 matched and 0
// other families, the list holds the "Top Local Retype Matches" header and 2 families, and no
// "Installed Fonts" header.
void FontPopover::filter() {
    const QStringList matched = filteredFamilies(matched_, search_->text());
    const QStringList others = filteredFamilies(others_, search_->text());
    std::vector<FontRow> rows;
    // The + 2 leaves room for the two headers.
    rows.reserve(std::size_t(matched.size() + others.size() + 2));
    if (!matched.isEmpty()) {
        rows.push_back({kMatchedHeader, true});
        for (const QString& family : matched) rows.push_back({family});
    }
    if (!others.isEmpty()) {
        rows.push_back({kInstalledHeader, true});
        for (const QString& family : others) rows.push_back({family});
    }
    // When neither group has rows, the list is hidden and the "No matching fonts" label is shown
    // in its place.
    const bool nothing = rows.empty();
    rowsModel(model_)->setRows(std::move(rows), currentFont_);
    list_->setVisible(!nothing);
    empty_->setVisible(nothing);
}

QStringList FontPopover::shownRows() const {
    QStringList shown;
    for (const FontRow& row : rowsModel(model_)->rows())
        shown.append(row.header ? QStringLiteral("# ") + row.text : row.text);
    return shown;
}

void FontPopover::choose(const QString& family) {
    // The family is emitted before the popover closes, so receivers run while the popover still
    // exists.
    emit chosen(family);
    close();
}

bool FontPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = list_->currentIndex();
        // Return, Enter or Space on a family chooses it, and returning true keeps the list from
        // handling the key as well. On a header, or with no current row, the key goes to the
        // list's normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current.isValid() &&
            !current.data(isHeaderRole).toBool()) {
            choose(current.data().toString());
            return true;
        }
    }
    // A model reset leaves no current index. The first non-header row is then made current, which
    // is row 1 whenever any rows exist, because row 0 is always a header.
    if (watched == list_ && event->type() == QEvent::FocusIn && !list_->currentIndex().isValid()) {
        // Reaching the list by Tab lands on its first family.
        for (int row = 0; row < model_->rowCount({}); ++row) {
            const QModelIndex index = model_->index(row);
            if (!index.data(isHeaderRole).toBool()) {
                list_->setCurrentIndex(index);
                break;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FontPopover::mousePressEvent(QMouseEvent* event) {
    // A press on the picker's own button closes the popover and must not open it again.
    if (!rect().contains(event->position().toPoint()) &&
        owner_->rect().contains(owner_->mapFromGlobal(event->globalPosition().toPoint())))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

void FontPopover::hideEvent(QHideEvent* event) {
    // However the popover closes, the next one opens with the full lists.
    search_->clear();
    QFrame::hideEvent(event);
}

}  // namespace qv::app::inspector
