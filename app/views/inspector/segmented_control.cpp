/*
 * Builds a segmented picker: one checkable SegmentButton per segment in an exclusive QButtonGroup,
 * set on a translucent rounded track that the control paints itself. segments_ and buttons_ are
 * parallel vectors with the same index for the same segment; currentValue and segmentButton depend
 * on that. Each button's click emits chosen with its segment's value, and setCurrentValue checks
 * the matching button or clears them all.
 */
#include "app/views/inspector/segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>

#include "app/views/studio_icons.h"

namespace qv::app::inspector {
namespace {

// One segment: its title centred, the chosen one raised on the control background.
class SegmentButton : public QToolButton {
  public:
    SegmentButton(const QString& label, const QString& symbol, QWidget* parent)
        : QToolButton(parent), label_(label), symbol_(symbol) {
        // This text feeds only QToolButton's size hint; paintEvent draws label_ itself.
        setText(buttonTitle(label));
    }

    QSize sizeHint() const override {
        QSize size = QToolButton::sizeHint();
        // The base hint knows only the text, so a segment with a symbol is widened by the symbol
        // and its gap: 12 + 4 = 16.
        if (!symbol_.isEmpty())
            size.rwidth() += kSymbolSize + kSymbolGap;
        return size;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        // Only the chosen segment gets a fill, outlined and raised on the control background; the
        // others let the track show through.
        if (isChecked()) {
            painter.setPen(QPen(toneColor(Tone::quaternary), 0.75));
            painter.setBrush(controlBackgroundColor());
            painter.drawRoundedRect(box, 4, 4);
        }
        if (hasFocus()) {
            painter.setPen(QPen(toneColor(Tone::accent), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 4, 4);
        }
        QFont drawn = font();
        drawn.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(drawn);
        // The same ink also tints the symbol, so a disabled segment dims its symbol as well as its
        // label.
        const QColor ink = toneColor(isEnabled() ? Tone::primary : Tone::tertiary);
        painter.setPen(ink);
        if (symbol_.isEmpty()) {
            // The label is elided to width − 8, matching the 4-pixel inset on each side.
            painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter,
                             QFontMetrics(drawn).elidedText(label_, Qt::ElideRight, width() - 8));
            return;
        }
        // The symbol and the label centred together.
        const QFontMetrics metrics(drawn);
        // A segment 100 wide leaves 100 − 8 − 12 − 4 = 76 for its label.
        const QString shown = metrics.elidedText(label_, Qt::ElideRight, width() - 8 - kSymbolSize - kSymbolGap);
        const int total = kSymbolSize + kSymbolGap + metrics.horizontalAdvance(shown);
        // The symbol and label are centred as one group. With a total of 60 in a width of 100,
        // left is 20: the symbol sits at 20 and the label starts at 36.
        const int left = (width() - total) / 2;
        painter.drawPixmap(left, (height() - kSymbolSize) / 2,
                           tintedStudioIcon(symbol_, ink).pixmap(QSize(kSymbolSize, kSymbolSize), devicePixelRatioF()));
        painter.drawText(QRect(left + kSymbolSize + kSymbolGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         shown);
    }

  private:
    static constexpr int kSymbolSize = 12;
    static constexpr int kSymbolGap = 4;
    QString label_;
    QString symbol_;
};

}  // namespace

SegmentedControl::SegmentedControl(const QString& accessibleName, std::vector<Segment> segments, ControlSize size,
                                   QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), group_(new QButtonGroup(this)) {
    setAccessibleName(accessibleName);
    auto* row = new QHBoxLayout(this);
    // The 1-pixel margins let the track show around the buttons; the fixed height below adds them
    // back as + 2.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (const Segment& segment : segments_) {
        auto* button = new SegmentButton(segment.label, segment.symbol, this);
        button->setAccessibleName(segment.label);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setControlSize(button, size);
        group_->addButton(button);
        row->addWidget(button, 1);
        buttons_.push_back(button);
        const QString value = segment.value;
        // The value is captured by copy, so each button emits its own segment's value. In an
        // exclusive group, a click on the chosen segment leaves it checked and still emits.
        connect(button, &QToolButton::clicked, this, [this, value] { emit chosen(value); });
    }
    // The height is taken from the first button's height at construction, plus the two margins;
    // with no segments it is 0.
    setFixedHeight(buttons_.empty() ? 0 : buttons_.front()->height() + 2);
}

void SegmentedControl::setCurrentValue(const std::optional<QString>& value) {
    // No value, or a value that matches no segment, gives a null target and clears every segment.
    QAbstractButton* target = value ? segmentButton(*value) : nullptr;
    if (target) {
        target->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: let go of exclusivity to clear it.
    group_->setExclusive(false);
    for (QToolButton* button : buttons_) button->setChecked(false);
    // Exclusivity is restored after clearing, so later clicks check one segment at a time again.
    group_->setExclusive(true);
}

std::optional<QString> SegmentedControl::currentValue() const {
    // Because the vectors are parallel, the first checked button's index gives its segment's
    // value.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return segments_[i].value;
    return std::nullopt;
}

QAbstractButton* SegmentedControl::segmentButton(const QString& value) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (segments_[i].value == value)
            return buttons_[i];
    return nullptr;
}

// The track is the quaternary tone at alpha 0.55, drawn with corner radius 5 and inset half a
// pixel.
void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = toneColor(Tone::quaternary);
    track.setAlphaF(0.55f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

}  // namespace qv::app::inspector
