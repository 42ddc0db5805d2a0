/*
 * Builds the Brand Palette & Tokens section: a header with Reset and a "+ New"/"Cancel" toggle, a
 * palette picker with a trash button for custom palettes, a hidden new-palette form, spot-limit
 * pills, and the monochrome and CSS-variable toggles. Clicks reach the view model through act(),
 * and present() rewrites every control from the candidate state and the palette store. listed_
 * caches the store's palette list, so the picker is rebuilt only when that list changes.
 * deletable_ holds the selected custom palette for the trash button. deletion_ and
 * pendingDeletion_ keep at most one delete confirmation open, and remember which palette it is
 * about.
 */
#include "app/views/inspector/palette_tokens_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/views/inspector/confirmation_alert.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/new_palette_form.h"
#include "app/views/inspector/option_row.h"
#include "app/views/inspector/pill_button.h"
#include "app/views/inspector/switch_toggle.h"

namespace qv::app::inspector {
namespace {

constexpr int kTrashSide = 24;

struct SpotLimit {
    const char* title;
    std::optional<std::int64_t> count;
};
// The pills are built in this array's order, and present() pairs pills_[i] with kSpotLimits[i] by
// index. "Auto" carries no count, so it matches when no spot limit is set.
constexpr SpotLimit kSpotLimits[] = {{"Auto", std::nullopt}, {"2", 2}, {"4", 4}, {"6", 6}, {"8", 8}};

QString spotAccessibleName(const SpotLimit& limit) {
    return limit.count ? QStringLiteral("Limit to %1 spot colors").arg(*limit.count)
                       : QStringLiteral("Automatic spot color count");
}

}  // namespace

// True when any of the four rules listed in the Reset tooltip is in effect. present() shows Reset
// only then.
bool hasBrandRules(const CandidateEditSettings& state) {
    return state.targetPalette.has_value() || state.maxColors.has_value() || state.monochromeCurrentColor ||
           state.useCSSVars;
}

PaletteTokensSection::PaletteTokensSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      resetRules_(makeButton(QStringLiteral("Reset"), {}, ControlSize::mini)),
      newToggle_(makeButton(QStringLiteral("+ New"), {}, ControlSize::mini)),
      picker_(new QComboBox),
      trash_(makeSymbolButton(QStringLiteral("trash"), kTrashSide, Tone::secondary, TextStyle::caption)),
      form_(new NewPaletteForm),
      monochrome_(new SwitchToggle(QStringLiteral("Monochrome currentColor"))),
      cssVariables_(new SwitchToggle(QStringLiteral("Export CSS Variables"))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(makeSectionTitle(QStringLiteral("Brand Palette & Tokens")));
    header->addStretch(1);
    resetRules_->setToolTip(QStringLiteral("Clears Brand Palette lock, Spot Limit, Monochrome, and CSS Variables"));
    header->addWidget(resetRules_);
    header->addWidget(newToggle_);
    column->addLayout(header);

    auto* paletteRow = new QHBoxLayout;
    paletteRow->setSpacing(6);
    picker_->setAccessibleName(QStringLiteral("Brand color palette"));
    picker_->setFont(textFont(TextStyle::caption));
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker_->setMinimumContentsLength(8);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    paletteRow->addWidget(picker_, 1);
    trash_->setToolTip(QStringLiteral("Delete custom palette"));
    paletteRow->addWidget(trash_);
    column->addLayout(paletteRow);

    form_->hide();
    column->addWidget(form_);

    auto* spotGroup = new QVBoxLayout;
    spotGroup->setSpacing(5);
    spotGroup->addWidget(makeLabel(QStringLiteral("Spot Colors Limit"), TextStyle::caption2, Tone::secondary));
    auto* pillRow = new QHBoxLayout;
    pillRow->setSpacing(5);
    for (const SpotLimit& limit : kSpotLimits) {
        auto* pill = new PillButton(QString::fromLatin1(limit.title), spotAccessibleName(limit));
        pillRow->addWidget(pill);
        pills_.push_back(pill);
        // Copied out of the table and captured by value, so each pill's lambda sends its own
        // count.
        const std::optional<std::int64_t> count = limit.count;
        connect(pill, &QPushButton::clicked, this, [this, count] { act([&] { vm_.setSpotColorLimit(count); }); });
    }
    pillRow->addStretch(1);
    spotGroup->addLayout(pillRow);
    column->addLayout(spotGroup);

    column->addWidget(new OptionRow(QStringLiteral("Monochrome (currentColor)"), monochrome_,
                                    QStringLiteral("Replaces all fills with CSS currentColor so icons inherit text color")));
    column->addWidget(new OptionRow(QStringLiteral("CSS Variables (--brand-color)"), cssVariables_,
                                    QStringLiteral("Exports palette fills as --brand-color-* CSS custom properties")));

    connect(resetRules_, &QPushButton::clicked, this, [this] { act([&] { vm_.resetBrandColorRules(); }); });
    // Both opening and closing go through setFormOpen, which empties the form each time.
    connect(newToggle_, &QPushButton::clicked, this, [this] { setFormOpen(!isNewPaletteFormOpen()); });
    // activated is emitted only for user choices, not for the setCurrentIndex calls in
    // showPalettes. Because of this, refreshing the picker never re-applies a palette.
    connect(picker_, &QComboBox::activated, this, &PaletteTokensSection::paletteChosen);
    connect(trash_, &QToolButton::clicked, this, [this] {
        if (deletable_)
            confirmDeletion(*deletable_);
    });
    connect(form_, &NewPaletteForm::saveRequested, this, &PaletteTokensSection::saveNewPalette);
    connect(form_, &NewPaletteForm::cancelRequested, this, [this] { setFormOpen(false); });
    connect(monochrome_, &QCheckBox::clicked, this,
            [this](bool on) { act([&] { vm_.setMonochromeCurrentColor(on); }); });
    connect(cssVariables_, &QCheckBox::clicked, this, [this](bool on) { act([&] { vm_.setUseCSSVars(on); }); });
}

bool PaletteTokensSection::isNewPaletteFormOpen() const { return !form_->isHidden(); }

void PaletteTokensSection::present(const InspectorShown& shown) {
    const CandidateSessionState& state = shown.state;
    resetRules_->setVisible(hasBrandRules(state));
    const QString toggle = isNewPaletteFormOpen() ? QStringLiteral("Cancel") : QStringLiteral("+ New");
    newToggle_->setText(toggle);
    newToggle_->setAccessibleName(toggle);
    showPalettes(state.selectedPaletteID);

    // Recomputed on every present, after showPalettes has refreshed listed_. It is set only when
    // the selected ID is not built in and is still in the listed palettes.
    deletable_.reset();
    if (state.selectedPaletteID && !BrandPaletteStore::isBuiltIn(*state.selectedPaletteID))
        for (const BrandPalette& palette : listed_)
            if (palette.id == *state.selectedPaletteID)
                deletable_ = palette;
    trash_->setVisible(deletable_.has_value());
    if (deletable_)
        trash_->setAccessibleName(QStringLiteral("Delete custom palette ") + QString::fromStdString(deletable_->name));
    // The icon is re-tinted at the button's current icon size on each present.
    trash_->setIcon(tintedIcon(QStringLiteral("trash"), toneColor(Tone::secondary), trash_->iconSize().width()));

    for (std::size_t i = 0; i < pills_.size(); ++i)
        pills_[i]->setChecked(kSpotLimits[i].count == state.maxColors && !state.targetPalette);
    monochrome_->setChecked(state.monochromeCurrentColor);
    cssVariables_->setChecked(state.useCSSVars);
}

void PaletteTokensSection::showPalettes(const std::optional<QUuid>& selected) {
    const std::vector<BrandPalette>& palettes = vm_.paletteStore().palettes();
    // An empty picker forces the first build even when the store's list equals the empty cache.
    // Entry 0, "No Palette Lock", carries no data; every other entry carries its palette's ID as
    // text.
    if (palettes != listed_ || picker_->count() == 0) {
        listed_ = palettes;
        picker_->clear();
        picker_->addItem(QStringLiteral("No Palette Lock"));
        for (const BrandPalette& palette : listed_)
            picker_->addItem(QString::fromStdString(palette.name), palette.id.toString(QUuid::WithoutBraces));
    }
    // With no selection, entry 0 is chosen. findData returns -1 for an ID it cannot find, and
    // index -1 leaves the picker showing no entry.
    int current = 0;
    if (selected) {
        // A lock on a palette no longer in the list matches no entry, and the picker shows none.
        current = picker_->findData(selected->toString(QUuid::WithoutBraces));
    }
    // The index is set only when it differs, so an unchanged selection causes no needless update.
    if (picker_->currentIndex() != current)
        picker_->setCurrentIndex(current);
}

void PaletteTokensSection::paletteChosen(int index) {
    act([&] {
        // Index 0 means no lock, and a negative index is treated the same way.
        if (index <= 0) {
            vm_.applyBrandPalette(std::nullopt);
            return;
        }
        // The ID is looked up in the store's current list, not in listed_, so a palette deleted
        // since the picker was built is not applied.
        const QUuid id(picker_->itemData(index).toString());
        for (const BrandPalette& palette : vm_.paletteStore().palettes())
            if (palette.id == id) {
                vm_.applyBrandPalette(palette);
                return;
            }
        // Deleted meanwhile: the choice unlocks the candidate.
        vm_.applyBrandPalette(std::nullopt);
    });
}

void PaletteTokensSection::setFormOpen(bool open) {
    // Every way of closing the form, and so every opening, leaves it empty.
    form_->clear();
    form_->setVisible(open);
    if (open)
        form_->nameField()->setFocus();
    // Opening and closing count as an action, so the owner hears of them like any other change in
    // the section.
    emit acted();
}

void PaletteTokensSection::saveNewPalette() {
    // When the store rejects the name or colours, nothing is applied and the form stays open with
    // what was typed.
    const std::optional<BrandPalette> palette =
        vm_.paletteStore().addPalette(form_->nameField()->text().toStdString(), form_->colorsField()->text().toStdString());
    if (!palette)
        return;
    vm_.applyBrandPalette(*palette);
    setFormOpen(false);
}

void PaletteTokensSection::confirmDeletion(const BrandPalette& palette) {
    // A second trash click while a confirmation is open is ignored.
    if (deletion_)
        return;
    // The palette is copied so the callback deletes the palette that was confirmed, even if
    // deletable_ changes before the answer comes back.
    pendingDeletion_ = palette;
    deletion_ = openConfirmation(
        this, QStringLiteral("Delete \"") + QString::fromStdString(palette.name) + QStringLiteral("\"?"),
        QStringLiteral("This removes the saved custom palette from your library."), QStringLiteral("Delete"),
        [this](bool confirmed) {
            deletion_ = nullptr;
            // pendingDeletion_ is cleared whatever the answer, so a later confirmation starts
            // clean.
            const std::optional<BrandPalette> pending = std::exchange(pendingDeletion_, std::nullopt);
            if (!confirmed || !pending)
                return;
            act([&] {
                const CandidateSessionState* state = vm_.activeCandidateState();
                // Read before deletePalette, so it still reflects the candidate's lock on the
                // palette being removed.
                const bool wasLock = state != nullptr && state->selectedPaletteID == pending->id;
                vm_.paletteStore().deletePalette(pending->id);
                // Only this candidate is unlocked; others locked to the palette keep their colours.
                if (wasLock)
                    vm_.applyBrandPalette(std::nullopt);
            });
        });
}

}  // namespace qv::app::inspector
