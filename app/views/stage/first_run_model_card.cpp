/*
 * A rounded card that offers, prepares or tracks the download of the active model's checkpoint,
 * reading all of its state from StudioViewModel. The constructor builds three sections (offer,
 * preparing and downloading) and wires their buttons to view-model actions. refresh must be called
 * whenever the view model or the width changes: it picks the form, shows only that form's section,
 * and rewrites the texts, icon, progress and widths. The free functions pick the precision, decide
 * whether the card shows, and look up the checkpoint size that the texts use.
 */
#include "app/views/stage/first_run_model_card.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/byte_size_text.h"
#include "app/views/stage/busy_spinner.h"
#include "app/views/stage/download_summary.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace {

constexpr int kModelCardMaxWidth = 580;
constexpr int kModelCardSymbolSize = 18;
constexpr double kModelCardCornerRadius = 12;
// A limit high enough that the description and the error wrap in full rather than elide.
constexpr int kModelCardUnlimitedLines = 1000;

QPushButton* cardButton(const QString& title, ButtonLook look, ControlSize size, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setAccessibleName(title);
    styleButton(b, look, size);
    return b;
}

// Moves each item into a new row host. A stretch goes after the item at index stretchAfter, and -1
// adds none. With stretchAfter 1 and three items the row is item, item, stretch, item. With 0 it
// is item, stretch, item, item.
QWidget* cardRow(QWidget* parent, int spacing, std::initializer_list<QWidget*> items, int stretchAfter = -1) {
    auto* host = new QWidget(parent);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    int index = 0;
    for (QWidget* item : items) {
        item->setParent(host);
        layout->addWidget(item);
        if (index++ == stretchAfter)
            layout->addStretch(1);
    }
    // Here index equals the item count, so a stretchAfter at or past the count puts the stretch at
    // the end.
    if (stretchAfter >= index)
        layout->addStretch(1);
    return host;
}

QString upperCasePrecision(const std::string& precision) {
    return QString::fromStdString(strings::toUpper(precision));
}

}  // namespace

std::string firstRunCardPrecision(const StudioViewModel& vm) {
    // While a download runs, the precision comes from its progress record, so the card names what
    // is actually being fetched.
    if (vm.isDownloadingModel() && vm.activeDownloadProgress())
        return strings::toLower(vm.activeDownloadProgress()->precision);
    return strings::toLower(vm.activePrecisionLabel());
}

bool isFirstRunCardShown(const StudioViewModel& vm) {
    if (!vm.isActiveAIModelDownloaded())
        return true;
    const auto& progress = vm.activeDownloadProgress();
    // Once the active checkpoint is present, the card stays only while a download of the same
    // precision (compared case-insensitively) is still running.
    return vm.isDownloadingModel() && progress &&
           strings::toLower(progress->precision) == strings::toLower(vm.activePrecisionLabel());
}

std::optional<QString> checkpointSizeText(const StudioViewModel& vm, const std::string& precision) {
    if (!vm.modelsStatus())
        return std::nullopt;
    for (const ModelInfoDTO& model : vm.modelsStatus()->models)
        if (strings::toLower(model.precision) == precision && model.sizeGb > 0)
            return byteSizeText(std::llround(model.sizeGb * 1e9));
    return std::nullopt;
}

FirstRunModelCard::FirstRunModelCard(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setObjectName(QStringLiteral("firstRunModelCard"));
    setMaximumWidth(kModelCardMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    // Widgets made without a parent are reparented when they are added to layouts or rows below.
    symbol_ = new QLabel;
    symbol_->setFixedSize(kModelCardSymbolSize, kModelCardSymbolSize);
    title_ = makeStageLabel(QString(), TextStyle::subheadline, QFont::DemiBold, primaryTextColor(), nullptr);
    description_ = new ElidedLabel(kModelCardUnlimitedLines, Qt::ElideRight);
    description_->setFont(stageFont(TextStyle::caption));
    setLabelColour(description_, secondaryTextColor());
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(3);
    textColumn->addWidget(title_);
    textColumn->addWidget(description_);
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(symbol_, 0, Qt::AlignTop);
    headerRow->addWidget(texts, 1);
    headerRow->addSpacing(4);
    column->addWidget(header);

    // The offer, with the refusal or failure of the last attempt above its buttons.
    offer_ = new QWidget(this);
    auto* offerColumn = new QVBoxLayout(offer_);
    offerColumn->setContentsMargins(0, 0, 0, 0);
    offerColumn->setSpacing(10);
    error_ = new ElidedLabel(kModelCardUnlimitedLines, Qt::ElideRight, offer_);
    error_->setObjectName(QStringLiteral("modelDownloadError"));
    error_->setFont(stageFont(TextStyle::caption));
    // The download button's text and accessible name are set in refresh, once the precision and
    // size are known.
    download_ = cardButton(QString(), ButtonLook::prominent, ControlSize::regular, nullptr);
    download_->setIcon(tintedStudioIcon(QStringLiteral("arrow.down.circle"), Qt::white));
    useFacetor_ = cardButton(QStringLiteral("Use Vurur Arizu Now"), ButtonLook::bordered, ControlSize::regular, nullptr);
    offerModels_ = cardButton(QStringLiteral("Models\u2026"), ButtonLook::borderless, ControlSize::small, nullptr);
    offerColumn->addWidget(error_);
    offerColumn->addWidget(cardRow(offer_, 8, {download_, useFacetor_, offerModels_}, 1));
    column->addWidget(offer_);

    spinner_ = new BusySpinner(12);
    preparing_ = cardRow(this, 8,
                     {spinner_, makeStageLabel(QStringLiteral("Fetching HuggingFace manifest\u2026"), TextStyle::caption,
                                               QFont::Normal, secondaryTextColor(), nullptr)},
                     1);
    column->addWidget(preparing_);

    downloading_ = new QWidget(this);
    auto* downloadingColumn = new QVBoxLayout(downloading_);
    downloadingColumn->setContentsMargins(0, 0, 0, 0);
    downloadingColumn->setSpacing(6);
    progress_ = new QProgressBar(downloading_);
    // A range of 0 to 1000 lets the bar move in tenths of a percent.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->setAccessibleName(QStringLiteral("Download progress"));
    summary_ = makeStageLabel(QString(), TextStyle::caption2, QFont::Normal, secondaryTextColor(), nullptr);
    summary_->setFont(stageFont(TextStyle::caption2, QFont::Normal, true));
    downloadingModels_ = cardButton(QStringLiteral("Models\u2026"), ButtonLook::borderless, ControlSize::small, nullptr);
    cancel_ = cardButton(QStringLiteral("Cancel"), ButtonLook::bordered, ControlSize::small, nullptr);
    downloadingColumn->addWidget(progress_);
    // With stretchAfter 0, the summary sits on the left and both buttons are pushed to the right.
    downloadingColumn->addWidget(cardRow(downloading_, 6, {summary_, downloadingModels_, cancel_}, 0));
    column->addWidget(downloading_);

    // The precision is read at click time, not when the button is built.
    connect(download_, &QPushButton::clicked, this, [this] { vm_.startModelDownload(firstRunCardPrecision(vm_)); });
    connect(useFacetor_, &QPushButton::clicked, this, [this] {
        // Besides switching mode, this posts a toast telling the user to drop or open an image.
        vm_.requestModeSwitch(TraceMode::facetor);
        vm_.showToast("Switched to Vurur Arizu \u2014 drop or open an image to trace", ToastStyle::info);
    });
    for (QPushButton* models : {offerModels_, downloadingModels_})
        connect(models, &QPushButton::clicked, this, [this] { vm_.openSettings(SettingsTab::models); });
    connect(cancel_, &QPushButton::clicked, this, [this] { vm_.cancelModelDownload(); });
}

void FirstRunModelCard::refresh(bool isNarrow, int width) {
    const std::string precision = firstRunCardPrecision(vm_);
    const QString label = upperCasePrecision(precision);
    const std::optional<QString> size = checkpointSizeText(vm_, precision);
    const auto& progress = vm_.activeDownloadProgress();
    const bool downloading = vm_.isDownloadingModel();

    // The card offers the download unless one is running with progress. Progress with a zero file
    // count or zero total bytes means the manifest is still being fetched, so the card shows the
    // preparing row.
    form_ = Form::offer;
    if (downloading && progress)
        form_ = progress->fileCount != 0 && progress->totalBytes != 0 ? Form::downloading : Form::preparing;

    // The icon is a filled download arrow in the accent colour while downloading, and a warning
    // triangle otherwise.
    symbol_->setPixmap((downloading ? tintedStudioIcon(QStringLiteral("arrow.down.circle.fill"), accentColor())
                                    : tintedStudioIcon(QStringLiteral("exclamationmark.triangle.fill"),
                                                       WCAGStatusColors::warningText()))
                           .pixmap(kModelCardSymbolSize, kModelCardSymbolSize));
    title_->setText(QStringLiteral("Download %1 AI Model for Semantic Layered SVGs").arg(label));
    description_->setText((size ? *size + QStringLiteral(" local checkpoint") : QStringLiteral("The local checkpoint")) +
                          QStringLiteral(" runs offline on this computer's CPU. Vurur Arizu works immediately "
                                         "without downloading."));

    offer_->setVisible(form_ == Form::offer);
    preparing_->setVisible(form_ == Form::preparing);
    downloading_->setVisible(form_ == Form::downloading);

    // The error is shown only when the view model holds one. Otherwise its text is emptied.
    error_->setVisible(vm_.modelDownloadError().has_value());
    error_->setText(QString::fromStdString(vm_.modelDownloadError().value_or("")));
    setLabelColour(error_, WCAGStatusColors::warningText());
    download_->setText(size ? QStringLiteral("Download %1 AI Model (%2)").arg(label, *size)
                            : QStringLiteral("Download %1 AI Model").arg(label));
    download_->setAccessibleName(download_->text());
    offerModels_->setVisible(!isNarrow);

    if (form_ == Form::downloading) {
        // The percentage is clamped to 0–100 and scaled to the bar's range: 33.74 becomes 337.
        progress_->setValue(static_cast<int>(std::lround(std::clamp(progress->percent, 0.0, 100.0) * 10)));
        // Uses the stage-card wording and the default locale.
        summary_->setText(formattedProgressSummary(*progress, vm_.downloadSpeedBytesPerSec(), vm_.downloadETASeconds()));
    }
    const int horizontal = isNarrow ? 16 : 22;
    layout()->setContentsMargins(horizontal, 14, horizontal, 14);
    setFixedWidth(width);
    // Width left inside the horizontal margins, at least 1. At width 400 and not narrow it is 400
    // - 44 = 356.
    const int inner = std::max(1, width - 2 * horizontal);
    error_->setMaximumWidth(inner);
    // Also subtracts the symbol, the header spacing and the trailing spacing (18 + 10 + 4), so 356
    // leaves 324 for the description.
    description_->setMaximumWidth(std::max(1, inner - kModelCardSymbolSize - 10 - 4));
}

void FirstRunModelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1 px border on pixel centres, so it is drawn crisply inside
    // the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kModelCardCornerRadius, kModelCardCornerRadius);
    painter.fillPath(shape, controlBackgroundColor());
    // The border is the warning colour at 35% opacity.
    painter.setPen(QPen(withAlpha(WCAGStatusColors::warningText(), 0.35), 1));
    painter.drawPath(shape);
}

}  // namespace qv::app
