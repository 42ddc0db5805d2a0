/*
 * Builds the stage's banner strips. BannerStrip lays out an icon, a message of up to two eliding
 * lines and any buttons in one row, and paints a backdrop, a tinted fill and a one-pixel bottom
 * rule. Each of the three banners keeps its inputs struct as a member and, at construction, wires
 * its buttons to pointers into that struct. A later setInputs therefore only replaces the
 * callbacks and updates the text, icon, fill and which buttons show.
 */
#include "app/views/stage/canvas_banners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/views/accessibility_theme.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/error_classification.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kBannerIconSize = 16;

// A button whose callback is empty does nothing when clicked.
void callBannerAction(const std::function<void()>& action) {
    if (action)
        action();
}

}  // namespace

BannerStrip::BannerStrip(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(14, 8, 14, 8);
    row_->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setFixedSize(kBannerIconSize, kBannerIconSize);
    message_ = new ElidedLabel(2, Qt::ElideRight, this);
    message_->setFont(stageFont(TextStyle::caption));
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row_->addWidget(icon_);
    row_->addWidget(message_, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BannerStrip::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void BannerStrip::setIcon(const QString& symbol, const QColor& colour) {
    icon_->setPixmap(tintedStudioIcon(symbol, colour).pixmap(kBannerIconSize, kBannerIconSize));
    icon_->setAccessibleName(QString());
}

// The pointer, not the function, is captured, so a click calls whatever the banner's inputs hold
// at that moment, including callbacks set after construction.
QPushButton* BannerStrip::addButton(const QString& title, std::function<void()>* action) {
    auto* button = new QPushButton(title, this);
    button->setAccessibleName(title);
    connect(button, &QPushButton::clicked, this, [action] { callBannerAction(*action); });
    row_->addWidget(button);
    return button;
}

QToolButton* BannerStrip::addDismissButton(const QString& accessibleName, std::function<void()>* action) {
    QToolButton* dismiss = makeSymbolButton(QStringLiteral("xmark"), accessibleName, secondaryTextColor(), 12, this, false);
    connect(dismiss, &QToolButton::clicked, this, [action] { callBannerAction(*action); });
    row_->addWidget(dismiss);
    return dismiss;
}

void BannerStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The backdrop goes down first so that a translucent fill blends over it rather than over
    // whatever lies behind the strip.
    painter.fillRect(rect(), WCAGStatusColors::stageBackdrop());
    painter.fillRect(rect(), fill_);
    // The rule is the strip's last pixel row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), quaternaryTextColor());
}

ErrorBannerView::ErrorBannerView(QWidget* parent) : BannerStrip(parent) {
    setObjectName(QStringLiteral("errorBanner"));
    download_ = addButton(QStringLiteral("Download Model\u2026"), &inputs_.onDownloadModel);
    styleButton(download_, ButtonLook::prominent, ControlSize::small);
    useFacetor_ = addButton(QStringLiteral("Try Vurur Arizu"), &inputs_.onUseFacetor);
    styleButton(useFacetor_, ButtonLook::bordered, ControlSize::small);
    restart_ = addButton(QStringLiteral("Restart Engine"), &inputs_.onRestartEngine);
    styleButton(restart_, ButtonLook::bordered, ControlSize::small);
    addDismissButton(QStringLiteral("Dismiss error"), &inputs_.onDismiss);
}

void ErrorBannerView::setInputs(ErrorBannerInputs inputs) {
    inputs_ = std::move(inputs);
    const QString message = QString::fromStdString(inputs_.message);
    // One classification chooses the look: a missing model gets the warning icon and fill, any
    // other error gets the error ones.
    const bool missingModel = ErrorClassification::isMissingModel(message);
    if (missingModel)
        setIcon(QStringLiteral("exclamationmark.triangle.fill"), WCAGStatusColors::warningText());
    else
        setIcon(QStringLiteral("xmark.octagon.fill"), WCAGStatusColors::errorText());
    setFill(missingModel ? WCAGStatusColors::warningFill() : WCAGStatusColors::errorFill());
    message_->setText(ErrorClassification::displayMessage(message));
    // The label shows the display form of the message, while the tooltip keeps the full raw text.
    message_->setToolTip(message);
    // Download needs both a missing model and a callback; Restart depends only on the message
    // being an engine fault, whether or not a callback is set.
    download_->setVisible(missingModel && inputs_.onDownloadModel);
    useFacetor_->setVisible(static_cast<bool>(inputs_.onUseFacetor));
    restart_->setVisible(ErrorClassification::isEngineFault(message));
}

MissingModelFallbackBannerView::MissingModelFallbackBannerView(QWidget* parent) : BannerStrip(parent) {
    setObjectName(QStringLiteral("missingModelBanner"));
    setIcon(QStringLiteral("arrow.down.circle.fill"), WCAGStatusColors::warningText());
    // The title is left empty here because setInputs fills it in with the precision.
    download_ = addButton(QString(), &inputs_.onDownloadModel);
    styleButton(download_, ButtonLook::bordered, ControlSize::small);
    addDismissButton(QStringLiteral("Dismiss model download notice"), &inputs_.onDismiss);
}

void MissingModelFallbackBannerView::setInputs(MissingModelBannerInputs inputs) {
    inputs_ = std::move(inputs);
    const QString precision = QString::fromStdString(inputs_.precisionLabel);
    // The icon and fill are set again on each call, not only in the constructor.
    setIcon(QStringLiteral("arrow.down.circle.fill"), WCAGStatusColors::warningText());
    setFill(WCAGStatusColors::warningFill());
    message_->setText(QStringLiteral("Traced with Vurur Arizu because the %1 AI model isn't downloaded yet.").arg(precision));
    download_->setText(QStringLiteral("Download %1 Model\u2026").arg(precision));
    download_->setAccessibleName(download_->text());
}

// Worked: 84.26 and 90 give "Match (84.3%) is below your 90% QA threshold."; the match keeps one
// decimal and the threshold is a whole number.
QString qaReviewSentence(double matchPercent, int thresholdPercent) {
    return QStringLiteral("Match (%1%) is below your %2% QA threshold.")
        .arg(QString::number(matchPercent, 'f', 1), QString::number(thresholdPercent));
}

QAReviewBannerView::QAReviewBannerView(QWidget* parent) : BannerStrip(parent) {
    setObjectName(QStringLiteral("qaBanner"));
    // These two buttons are not kept as members, so they are never hidden.
    styleButton(addButton(QStringLiteral("Retry Accurate"), &inputs_.onRetryAccurate), ButtonLook::bordered,
                ControlSize::small);
    styleButton(addButton(QStringLiteral("Try Vurur Arizu"), &inputs_.onTryPixelTrace), ButtonLook::bordered,
                ControlSize::small);
    addDismissButton(QStringLiteral("Dismiss QA notice"), &inputs_.onDismiss);
}

void QAReviewBannerView::setInputs(QAReviewBannerInputs inputs) {
    inputs_ = std::move(inputs);
    setIcon(QStringLiteral("exclamationmark.triangle.fill"), WCAGStatusColors::warningText());
    setFill(WCAGStatusColors::warningFill());
    message_->setText(qaReviewSentence(inputs_.matchPercent, inputs_.thresholdPercent));
}

}  // namespace qv::app
