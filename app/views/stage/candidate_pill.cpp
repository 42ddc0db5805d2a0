/*
 * Sizes and paints a checkable capsule that shows, from left to right, an optional star, the title
 * and the match text, all taken from a CandidatePillFace. setFace replaces the face and brings the
 * checked state, accessible name and text into line with it. It also asks for new geometry, since
 * the title's weight, and so the pill's width, follows selection.
 */
#include "app/views/stage/candidate_pill.h"

#include <QPainter>

#include "app/views/accessibility_theme.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kPillPaddingX = 8;
constexpr int kPillPaddingY = 4;
constexpr int kPillGap = 4;
constexpr int kStarSize = 10;

QFont matchFont() {
    return stageFont(TextStyle::caption2, QFont::Normal, true);
}

}  // namespace

CandidatePill::CandidatePill(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The selection lives in the view model: a press asks for it and the view model answers.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(face_.isSelected); });
}

QFont CandidatePill::titleFont() const {
    // The selected title is demibold and wider, which is why setFace calls updateGeometry.
    return stageFont(TextStyle::caption, face_.isSelected ? QFont::DemiBold : QFont::Normal);
}

void CandidatePill::setFace(const CandidatePillFace& face) {
    face_ = face;
    setChecked(face.isSelected);
    setAccessibleName(face.accessibleLabel);
    setText(face.title);
    updateGeometry();
    update();
}

QSize CandidatePill::sizeHint() const {
    const QFontMetrics title(titleFont());
    const QFontMetrics match(matchFont());
    // Worked: a title of 40 and a match of 30 give 74; a winner adds 14, for 88; padding makes the
    // pill 104 wide.
    int width = title.horizontalAdvance(face_.title) + kPillGap + match.horizontalAdvance(face_.match);
    if (face_.isWinner)
        width += kStarSize + kPillGap;
    return {width + 2 * kPillPaddingX, std::max(title.height(), match.height()) + 2 * kPillPaddingY};
}

void CandidatePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, rect(), face_.isSelected ? accentColor() : controlBackgroundColor(), hasFocus());
    const QColor ink = face_.isSelected ? QColor(Qt::white) : primaryTextColor();
    int x = kPillPaddingX;
    if (face_.isWinner) {
        const QColor star = face_.isSelected ? QColor(Qt::white) : WCAGStatusColors::warningText();
        painter.drawPixmap(x, (height() - kStarSize) / 2,
                           tintedStudioIcon(QStringLiteral("star.fill"), star).pixmap(kStarSize, kStarSize));
        x += kStarSize + kPillGap;
    }
    painter.setPen(ink);
    painter.setFont(titleFont());
    // Measured with the same font as sizeHint, so the drawn layout matches the size asked for.
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(face_.title);
    painter.drawText(QRect(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, face_.title);
    x += titleWidth + kPillGap;
    QColor matchInk = ink;
    // The match text is drawn fainter than the title, and less faint on the accent fill.
    matchInk.setAlphaF(face_.isSelected ? 0.94f : 0.72f);
    painter.setPen(matchInk);
    painter.setFont(matchFont());
    // The match takes whatever width is left after the star and the title.
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, face_.match);
}

}  // namespace qv::app
