/*
 * Builds the Models tab from top to bottom: a header with free disk space, an error banner, a
 * loading card, a column of checkpoint cards and a runtime card. It then re-reads everything from
 * the view model each time the view model signals changed. refresh sets the header, banner,
 * loading card and runtime row directly, and hands the checkpoint list to showCards. showCards
 * keeps its cards while the precisions stay the same in the same order, and replaces all of them
 * otherwise. Deleting goes through confirmDelete, which records the pending checkpoint and opens a
 * confirmation whose callback clears it and deletes only on confirmation.
 */
#include "app/views/settings/models_settings_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/inspector/confirmation_alert.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/settings/checkpoint_card.h"
#include "app/views/settings/models_pane_texts.h"
#include "app/views/settings/settings_card.h"
#include "app/views/settings/status_banner.h"
#include "app/views/settings/status_dot.h"
#include "app/views/stage/busy_spinner.h"

namespace qv::app::settings {
namespace {

using inspector::ButtonStyle;
using inspector::ControlSize;
using inspector::TextStyle;
using inspector::Tone;

// The loading card's spinner, at the small control size.
constexpr int kLoadingSpinnerDiameter = 12;

}  // namespace

// The build helpers set the pointers that refresh dereferences, so every helper must run before
// the first refresh at the end of the constructor.
ModelsSettingsPane::ModelsSettingsPane(StudioViewModel& viewModel, QWidget* parent) : QWidget(parent), vm_(viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildHeader());
    column->addWidget(buildErrorBanner());
    loadingCard_ = buildLoadingCard();
    column->addWidget(loadingCard_);
    cardColumn_ = new QVBoxLayout;
    cardColumn_->setSpacing(14);
    column->addLayout(cardColumn_);
    column->addWidget(buildRuntimeCard());
    column->addStretch(1);

    connect(&vm_, &StudioViewModel::changed, this, &ModelsSettingsPane::refresh);
    refresh();
}

QWidget* ModelsSettingsPane::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(inspector::makeLabel(QStringLiteral("Local On-Device Model Weights"), TextStyle::subheadline,
                                           Tone::primary, QFont::DemiBold));
    titles->addWidget(inspector::makeLabel(
        QStringLiteral("All inference runs offline on this computer's CPU with zero cloud cost."), TextStyle::caption,
        Tone::secondary));
    row->addLayout(titles);
    row->addStretch(1);
    // Starts empty; refresh fills it once a models status exists.
    freeDisk_ = inspector::makeLabel({}, TextStyle::caption, Tone::secondary, QFont::Normal, true);
    row->addWidget(freeDisk_);
    return header;
}

QWidget* ModelsSettingsPane::buildErrorBanner() {
    auto* banner = new StatusBanner(StatusBanner::Look::modelError);
    errorText_ = banner->text();
    auto* retry = inspector::makeButton(QStringLiteral("Retry Q8"), {}, ControlSize::small);
    // Inserted one place before the row's last item, and the tab order below then runs from retry
    // to dismiss.
    banner->row()->insertWidget(banner->row()->count() - 1, retry);
    // Retry always starts the "q8" checkpoint, whichever download failed.
    connect(retry, &QPushButton::clicked, this, [this] { vm_.startModelDownload("q8"); });
    banner->dismissButton()->setAccessibleName(QStringLiteral("Dismiss model error"));
    QWidget::setTabOrder(retry, banner->dismissButton());
    // Dismissing only clears the view model's error; the banner hides when refresh next finds no
    // error.
    connect(banner->dismissButton(), &QToolButton::clicked, this, [this] { vm_.setModelDownloadError(std::nullopt); });
    errorBanner_ = banner;
    return banner;
}

QWidget* ModelsSettingsPane::buildLoadingCard() {
    auto* card = new SettingsCard;
    card->column()->setContentsMargins(16, 16, 16, 16);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new BusySpinner(kLoadingSpinnerDiameter));
    row->addWidget(inspector::makeLabel(QStringLiteral("Checking local HuggingFace checkpoint cache\u2026"),
                                        TextStyle::subheadline, Tone::secondary));
    row->addStretch(1);
    card->column()->addLayout(row);
    return card;
}

QWidget* ModelsSettingsPane::buildRuntimeCard() {
    auto* card = new SettingsCard;
    card->column()->setContentsMargins(12, 10, 12, 10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    runtimeDot_ = new StatusDot;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(inspector::makeLabel(QStringLiteral("Local Runtime"), TextStyle::caption, Tone::primary,
                                          QFont::DemiBold));
    runtimeLine_ = inspector::makeLabel({}, TextStyle::caption2, Tone::secondary, QFont::Normal, true);
    texts->addWidget(runtimeLine_);
    restart_ = inspector::makeButton(QStringLiteral("Restart Engine"), {}, ControlSize::small);
    // Restart goes straight to the backend; refresh keeps the button disabled while the view model
    // is running.
    connect(restart_, &QPushButton::clicked, this, [this] { vm_.nativeBackend().restart(); });
    row->addWidget(runtimeDot_);
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(restart_);
    card->column()->addLayout(row);
    return card;
}

void ModelsSettingsPane::refresh() {
    const std::optional<ModelsStatusDTO>& status = vm_.modelsStatus();
    // Before any status arrives, the free-space label is hidden and the loading card shown; once a
    // status exists, it is the other way round.
    freeDisk_->setVisible(status.has_value());
    if (status)
        freeDisk_->setText(freeDiskText(status->freeDiskGb));
    const std::optional<std::string>& error = vm_.modelDownloadError();
    errorBanner_->setVisible(error.has_value());
    // value_or leaves the label empty when there is no error, so no stale message stays behind the
    // hidden banner.
    errorText_->setText(QString::fromStdString(error.value_or("")));
    loadingCard_->setVisible(!status.has_value());
    showCards();

    runtimeDot_->setColour(runtimeDotColor(vm_.nativeBackend().state()));
    runtimeLine_->setText(runtimeLine(vm_.nativeBackend().bridgePort()));
    restart_->setEnabled(!vm_.isRunning());
}

void ModelsSettingsPane::showCards() {
    // A copy of the list, empty when there is no status, so the cards are compared with and fed
    // from one snapshot.
    const std::vector<ModelInfoDTO> models = vm_.modelsStatus() ? vm_.modelsStatus()->models : std::vector<ModelInfoDTO>{};
    // Cards are matched by position and precision only. Example: going from [q4, q8] to [q4, q8]
    // with new sizes keeps both cards and refreshes them, while going to [q8, q4] or [q8] retires
    // both cards and builds new ones.
    bool sameCheckpoints = models.size() == cards_.size();
    for (std::size_t i = 0; sameCheckpoints && i < models.size(); ++i)
        sameCheckpoints = cards_[i]->model().precision == models[i].precision;
    if (!sameCheckpoints) {
        // Old cards are retired before the vector is cleared, so no card stays in the column
        // without a pointer in cards_.
        for (CheckpointCard* card : cards_) inspector::retireWidget(card);
        cards_.clear();
        for (std::size_t i = 0; i < models.size(); ++i) {
            // A new card knows only its delete route to confirmDelete; its model arrives through
            // showModel below.
            auto* card = new CheckpointCard(vm_, [this](const ModelInfoDTO& model) { confirmDelete(model); });
            cards_.push_back(card);
            cardColumn_->addWidget(card);
        }
        // New cards join the end of the focus chain; the runtime card below them comes after.
        if (!cards_.empty())
            QWidget::setTabOrder(cards_.back()->lastControl(), restart_);
    }
    // Inputs common to all cards are gathered once. freeDiskGb is 0 without a status, which
    // hasDiskWarning treats as not measured.
    CheckpointCardInputs inputs;
    inputs.ramGB = vm_.systemMemoryGB();
    inputs.freeDiskGb = vm_.modelsStatus() ? vm_.modelsStatus()->freeDiskGb : 0;
    inputs.isDownloadingModel = vm_.isDownloadingModel();
    inputs.isRunning = vm_.isRunning();
    inputs.progress = vm_.activeDownloadProgress();
    inputs.downloadSpeed = vm_.downloadSpeedBytesPerSec();
    inputs.downloadETA = vm_.downloadETASeconds();
    // cards_ and models have the same size here, either because they were found equal or because
    // the cards were just rebuilt.
    for (std::size_t i = 0; i < models.size(); ++i) cards_[i]->showModel(models[i], inputs);
}

void ModelsSettingsPane::confirmDelete(const ModelInfoDTO& model) {
    // A second request replaces any earlier pending checkpoint; confirmation_ is a QPointer, so it
    // reads null once the box is destroyed.
    precisionPendingDelete_ = model;
    const QString title = QStringLiteral("Delete ") + QString::fromStdString(model.label) + QStringLiteral("?");
    confirmation_ = inspector::openConfirmation(
        window(), title, deleteConfirmationMessage(model), QStringLiteral("Delete Weights"), [this](bool confirmed) {
            // Every way the alert goes empties the pending checkpoint; only the destructive
            // button deletes.
            const std::optional<ModelInfoDTO> pending = std::exchange(precisionPendingDelete_, std::nullopt);
            // Deletion uses the pending copy taken by the exchange, so it runs at most once per
            // recorded request.
            if (confirmed && pending)
                vm_.deleteModelWeights(pending->precision);
        });
}

}  // namespace qv::app::settings
