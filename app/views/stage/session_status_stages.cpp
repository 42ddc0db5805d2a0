/*
 * Lays out a shared status card (symbol, title, detail, button row, centred between stretches) and
 * specialises it into failed, queued and stopped cards. Each card makes its buttons once and
 * connects them to callbacks read from inputs_ at click time, so the callbacks from the latest
 * setInputs always run. setInputs also rewrites the detail and, on the failed card, which buttons
 * show and which one leads.
 */
#include "app/views/stage/session_status_stages.h"

#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/accessibility_theme.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/error_classification.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kCardSymbolSize = 32;
// A long error wraps within this width and is never cut.
constexpr int kCardMessageWidth = 420;

QString cardModeLabel(TraceMode mode) {
    // The mode's display label as Qt text.
    return QString::fromStdString(label(mode));
}

// An empty callback makes the click do nothing.
void callCardAction(const std::function<void()>& action) {
    if (action)
        action();
}

}  // namespace

SessionStatusCard::SessionStatusCard(const QString& symbol, const QColor& symbolColour, const QString& title,
                                     QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(14);
    column->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setPixmap(tintedStudioIcon(symbol, symbolColour).pixmap(kCardSymbolSize, kCardSymbolSize));
    title_ = makeStageLabel(title, TextStyle::title3, QFont::DemiBold, primaryTextColor(), this);
    // Wraps, anywhere if it must, as often as it needs: a card never cuts its detail.
    detail_ = new ElidedLabel(std::numeric_limits<int>::max(), Qt::ElideRight, this);
    detail_->setFont(stageFont(TextStyle::subheadline));
    setLabelColour(detail_, secondaryTextColor());
    detail_->setAlignment(Qt::AlignHCenter);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addWidget(detail_, 0, Qt::AlignHCenter);
    column->addWidget(buttons_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Adds the button unstyled at the end of the row; each card styles its own buttons.
QPushButton* SessionStatusCard::addButton(const QString& title) {
    auto* button = new QPushButton(title, buttons_);
    button->setAccessibleName(title);
    buttons_->layout()->addWidget(button);
    return button;
}

FailedSessionStage::FailedSessionStage(QWidget* parent)
    : SessionStatusCard(QStringLiteral("xmark.octagon"), WCAGStatusColors::errorText(), QStringLiteral("Tracing Failed"),
                        parent) {
    setObjectName(QStringLiteral("failedStage"));
    detail_->setMaximumWidth(kCardMessageWidth);
    download_ = addButton(QStringLiteral("Download Model\u2026"));
    // Left untitled and unstyled until setInputs names the mode and picks its look.
    retry_ = addButton(QString());
    tryFacetor_ = addButton(QStringLiteral("Try Vurur Arizu"));
    styleButton(download_, ButtonLook::prominent, ControlSize::regular);
    styleButton(tryFacetor_, ButtonLook::bordered, ControlSize::regular);
    // Download opens model settings; the facetor button calls onTryPixelTrace.
    connect(download_, &QPushButton::clicked, this, [this] { callCardAction(inputs_.onOpenModelSettings); });
    connect(retry_, &QPushButton::clicked, this, [this] { callCardAction(inputs_.onRetry); });
    connect(tryFacetor_, &QPushButton::clicked, this, [this] { callCardAction(inputs_.onTryPixelTrace); });
}

void FailedSessionStage::setInputs(FailedSessionInputs inputs) {
    inputs_ = std::move(inputs);
    const QString message = QString::fromStdString(inputs_.errorMessage);
    // The message text alone decides a model issue: Download then shows and Retry drops to
    // bordered; otherwise Retry is the prominent action.
    const bool modelIssue = ErrorClassification::isModelIssue(message);
    detail_->setText(message);
    detail_->setAccessibleName(message);
    download_->setVisible(modelIssue);
    retry_->setText(QStringLiteral("Retry ") + cardModeLabel(inputs_.mode));
    retry_->setAccessibleName(retry_->text());
    styleButton(retry_, modelIssue ? ButtonLook::bordered : ButtonLook::prominent, ControlSize::regular);
    // The facetor offer is hidden when the failed mode's raw value is already "facetor".
    tryFacetor_->setVisible(rawValue(inputs_.mode) != "facetor");
}

QString queuedSessionDetail(TraceMode mode, const std::optional<std::int64_t>& queuePosition) {
    const QString modeText = cardModeLabel(mode) + QStringLiteral(" mode");
    // Without a position only the mode shows, such as "X mode"; position 3 gives "Position #3 · X
    // mode".
    if (!queuePosition)
        return modeText;
    return QStringLiteral("Position #%1 \u00b7 %2").arg(*queuePosition).arg(modeText);
}

QueuedSessionStage::QueuedSessionStage(QWidget* parent)
    : SessionStatusCard(QStringLiteral("clock"), secondaryTextColor(), QStringLiteral("Queued for Tracing"), parent) {
    setObjectName(QStringLiteral("queuedStage"));
    QPushButton* cancel = addButton(QStringLiteral("Cancel"));
    styleButton(cancel, ButtonLook::bordered, ControlSize::regular);
    // Reads inputs_ at click time, so Cancel always calls the latest onCancel.
    connect(cancel, &QPushButton::clicked, this, [this] { callCardAction(inputs_.onCancel); });
}

void QueuedSessionStage::setInputs(QueuedSessionInputs inputs) {
    inputs_ = std::move(inputs);
    detail_->setText(queuedSessionDetail(inputs_.mode, inputs_.queuePosition));
}

StoppedSessionStage::StoppedSessionStage(QWidget* parent)
    : SessionStatusCard(QStringLiteral("stop.circle"), secondaryTextColor(), QStringLiteral("Stopped"), parent) {
    setObjectName(QStringLiteral("stoppedStage"));
    QPushButton* again = addButton(QStringLiteral("Trace Again"));
    styleButton(again, ButtonLook::prominent, ControlSize::regular);
    connect(again, &QPushButton::clicked, this, [this] { callCardAction(inputs_.onTraceAgain); });
}

void StoppedSessionStage::setInputs(StoppedSessionInputs inputs) {
    inputs_ = std::move(inputs);
    // The detail always names the mode that was stopped.
    detail_->setText(QStringLiteral("Tracing was stopped before it finished \u00b7 %1 mode").arg(cardModeLabel(inputs_.mode)));
}

}  // namespace qv::app
