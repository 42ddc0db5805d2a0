// Typed colour text, the built-in palettes, and the palette list as the settings file keeps it.

#include <gtest/gtest.h>

#include <QSettings>

#include "app/services/brand_palette.h"
#include "app/services/settings_brand_palette_store.h"
#include "app/services/studio_settings.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

// A typed string, the normalised colours expected from it (lower case, six digits, first
// occurrence order) and the rejected entries as typed.
struct ParseCase {
    const char* typed;
    std::vector<std::string> valid;
    std::vector<std::string> invalid;
};

TEST(BrandPaletteParsing, TypedTextBecomesNormalisedColoursAndRejectedEntriesAsTyped) {
    // Commas, semicolons and whitespace all separate entries, and empty entries are dropped.
    // "#FFF" widens to "#ffffff", and a bare "0a84ff" is accepted. "#0A84FF" repeats it after
    // normalisation, so it is kept once. Rejected entries keep their case: "red" and "Red" are
    // distinct, but the repeated "red" is listed once. A prefix of "0x", a doubled '#', five
    // digits and non-hex letters are all rejected.
    const std::vector<ParseCase> cases{
        {"#FFF, 0a84ff;#0A84FF", {"#ffffff", "#0a84ff"}, {}},
        {"red,#12", {}, {"red", "#12"}},
        {"0x0a84ff ##fff abcde #ggg", {}, {"0x0a84ff", "##fff", "abcde", "#ggg"}},
        {"\t#AbC\n\n,,  ;; red Red red", {"#aabbcc"}, {"red", "Red"}},
        {"", {}, {}},
    };
    for (const ParseCase& c : cases) {
        const BrandPalettes::ParsedHexList parsed = BrandPalettes::parseHexListDetailed(c.typed);
        EXPECT_EQ(parsed.valid, c.valid) << c.typed;
        EXPECT_EQ(parsed.invalid, c.invalid) << c.typed;
    }
}

TEST(BrandPaletteParsing, AListKeepsSixtyFourColoursAndCountsTheRest) {
    std::string typed;
    // Builds "#000000" through "#000045" (i = 0x45 = 69), giving 70 distinct colours. Below 16 an
    // extra '0' pads the single hex digit.
    for (int i = 0; i < 70; ++i) typed += "#0000" + std::string(i < 16 ? "0" : "") + QString::number(i, 16).toStdString() + " ";
    typed += "#000000 nope nope";  // repeats count once, beyond the limit or not
    const BrandPalettes::ParsedHexList parsed = BrandPalettes::parseHexListDetailed(typed);
    ASSERT_EQ(parsed.valid.size(), BrandPalettes::kMaxColors);
    EXPECT_EQ(parsed.valid.front(), "#000000");
    EXPECT_EQ(parsed.valid.back(), "#00003f");
    // 70 colours minus the 64 kept gives 6, that is "#000040" to "#000045"; the trailing repeat of
    // "#000000" is not counted.
    EXPECT_EQ(parsed.beyondLimit, 6u);
    EXPECT_EQ(parsed.invalid, std::vector<std::string>{"nope"});
    // makePalette applies the same 64-colour cap as the parser.
    EXPECT_EQ(BrandPalettes::makePalette("Big", typed)->hexes.size(), BrandPalettes::kMaxColors);
}

TEST(BrandPaletteParsing, NamesAreTrimmedCutToSixtyFourCharactersOrNamedCustomPalette) {
    // A name that is only whitespace trims to empty and falls back to the default name.
    EXPECT_EQ(BrandPalettes::makePalette(" \t\n ", "#fff")->name, "Custom Palette");
    EXPECT_EQ(BrandPalettes::makePalette(std::string(64, 'a') + "bcd", "#fff")->name, std::string(64, 'a'));
    // Characters, not bytes: 70 two-byte letters keep 64 letters whole.
    std::string umlauts;
    // Each pair of bytes is one two-byte UTF-8 character. 70 of them make 140 bytes, and the 64
    // kept characters make 128 bytes.
    for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
    EXPECT_EQ(BrandPalettes::makePalette(umlauts, "#fff")->name, umlauts.substr(0, 128));
    // A cut that ends on a space does not keep it.
    EXPECT_EQ(BrandPalettes::makePalette(std::string(63, 'a') + "  b", "#fff")->name, std::string(63, 'a'));
}

TEST(BrandPaletteParsing, BuiltInPalettesHaveTheirFixedIdsAndTheFirstIsSystemColors) {
    const auto& palettes = BrandPalettes::builtInPalettes();
    ASSERT_EQ(palettes.size(), 3u);
    EXPECT_EQ(palettes[0].name, "System Colors");
    // Built-in ids are fixed uuids, which is what lets isBuiltIn recognise them; a newly created
    // uuid never matches.
    EXPECT_EQ(palettes[0].id, QUuid("11111111-1111-1111-1111-111111111111"));
    EXPECT_TRUE(BrandPalettes::isBuiltIn(QUuid("33333333-3333-3333-3333-333333333333")));
    EXPECT_FALSE(BrandPalettes::isBuiltIn(QUuid::createUuid()));
}

class SettingsBrandPaletteStoreTest : public ::testing::Test {
  protected:
    // Every call opens a new QSettings on the same file, so a later call reads back what an
    // earlier store wrote.
    std::unique_ptr<QSettings> settingsFile() const { return openStudioSettings(scratch / "studio.conf"); }
    ScratchFolder scratch;
};

TEST_F(SettingsBrandPaletteStoreTest, FirstStartShowsTheBuiltInsAndStoresNothingUntilTheListChanges) {
    const std::unique_ptr<QSettings> file = settingsFile();
    QSettings& settings = *file;
    {
        SettingsBrandPaletteStore store(settings);
        EXPECT_EQ(store.palettes(), BrandPalettes::builtInPalettes());
        // Showing the built-ins writes nothing; the key appears only once the list changes.
        EXPECT_FALSE(settings.contains(SettingsBrandPaletteStore::kSettingsKey));
        // The surrounding spaces are trimmed on add, which is why the name reads back as "Acme".
        ASSERT_TRUE(store.addPalette("  Acme  ", "#112233").has_value());
    }
    const std::unique_ptr<QSettings> rereadFile = settingsFile();
    QSettings& reread = *rereadFile;
    const SettingsBrandPaletteStore store(reread);
    ASSERT_EQ(store.palettes().size(), 4u);
    EXPECT_EQ(store.palettes()[3].name, "Acme");
    EXPECT_EQ(store.palettes()[3].hexes, std::vector<std::string>{"#112233"});
    // The three built-ins stay first, and added palettes follow them.
    EXPECT_EQ(std::vector(store.palettes().begin(), store.palettes().begin() + 3), BrandPalettes::builtInPalettes());
}

TEST_F(SettingsBrandPaletteStoreTest, DeletingAnUnknownIdStillWritesAndTextWithoutColoursChangesNothing) {
    const std::unique_ptr<QSettings> file = settingsFile();
    QSettings& settings = *file;
    SettingsBrandPaletteStore store(settings);
    int changes = 0;
    QObject::connect(&store, &BrandPaletteStore::changed, [&] { ++changes; });
    // Text with no valid colour gives no palette, so nothing is written and no change is
    // signalled.
    EXPECT_FALSE(store.addPalette("Brand", "red, #12").has_value());
    EXPECT_FALSE(settings.contains(SettingsBrandPaletteStore::kSettingsKey));
    // Even an id that matches nothing writes the list and emits changed once, which makes the
    // count 1.
    store.deletePalette(QUuid::createUuid());
    EXPECT_TRUE(settings.contains(SettingsBrandPaletteStore::kSettingsKey));
    EXPECT_EQ(store.palettes().size(), 3u);
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsBrandPaletteStoreTest, StoredValuesThatAreNoPaletteListGiveTheBuiltIns) {
    // The values are, in order: invalid JSON, an empty array, an object instead of an array, a bad
    // uuid and an entry without hexes. Each falls back to the built-ins and is left in the file
    // unchanged.
    const std::vector<QByteArray> stored{
        "not json", "[]", "{\"id\":\"x\"}", "[{\"id\":\"not-a-uuid\",\"name\":\"a\",\"hexes\":[]}]",
        "[{\"id\":\"44444444-4444-4444-4444-444444444444\",\"name\":\"a\"}]"};
    for (const QByteArray& value : stored) {
        const std::unique_ptr<QSettings> file = settingsFile();
        QSettings& settings = *file;
        settings.setValue(SettingsBrandPaletteStore::kSettingsKey, value);
        const SettingsBrandPaletteStore store(settings);
        EXPECT_EQ(store.palettes(), BrandPalettes::builtInPalettes()) << value.toStdString();
        EXPECT_EQ(settings.value(SettingsBrandPaletteStore::kSettingsKey).toByteArray(), value);
    }
}

}  // namespace
}  // namespace qv::app
