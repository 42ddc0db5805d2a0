/*
 * Exercises RecordJSON over small records whose tables cover each row kind: plain fields,
 * optionals, a raw-valued enumeration, nested records in a list and in a name-keyed map, fixed and
 * derived defaults, an embedded part, and a row with its own codec. Palette holds all of them.
 * samplePalette fills one so that writing, reading back under both JSON types, and reading under
 * two decoding families can be compared. Scores and Strict each set a NonFinite policy, one to
 * write null and one to refuse. The tests also pin each fault's wording, which depends on the
 * family passed to decode.
 */
#include "base/json/record_codec.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv {

enum class Shade { light, dark };

// fromRaw returns nothing for any other text, which decoding reports as an unknown shade (see the
// "grey" test).
template <>
struct RawValues<Shade> {
    static constexpr std::string_view noun = "shade";
    static std::string_view rawValue(Shade shade) { return shade == Shade::light ? "light" : "dark"; }
    static std::optional<Shade> fromRaw(std::string_view raw) {
        if (raw == "light")
            return Shade::light;
        if (raw == "dark")
            return Shade::dark;
        return std::nullopt;
    }
};

// weight is optional, so a swatch without it is written with no "weight" key and reads back as
// nothing.
struct Swatch {
    std::string hex;
    std::optional<double> weight;
    friend bool operator==(const Swatch&, const Swatch&) = default;
};

template <>
struct RecordTable<Swatch> {
    static constexpr std::string_view name = "Swatch";
    static constexpr auto members = std::tuple{
        field("hex", &Swatch::hex),
        field("weight", &Swatch::weight),
    };
};

// A swatch read on its own, as families that do not descend hand it over.
void to_json(nlohmann::json& json, const Swatch& swatch) {
    RecordJSON::write(json, swatch);
}
void to_json(nlohmann::ordered_json& json, const Swatch& swatch) {
    RecordJSON::write(json, swatch);
}
void from_json(const nlohmann::json& json, Swatch& swatch) {
    RecordJSON::read(json, swatch, recordDecoding());
}
void from_json(const nlohmann::ordered_json& json, Swatch& swatch) {
    RecordJSON::read(json, swatch, recordDecoding());
}

// Palette embeds this, so its two keys sit at Palette's own level rather than under a key of their
// own.
struct Margins {
    std::int64_t left = 0;
    std::int64_t right = 0;
    friend bool operator==(const Margins&, const Margins&) = default;
};

template <>
struct RecordTable<Margins> {
    static constexpr std::string_view name = "Margins";
    static constexpr auto members = std::tuple{
        field("margin_left", &Margins::left),
        field("margin_right", &Margins::right),
    };
};

// Written as "#rrggbb" text, to show a row with a codec of its own.
struct Rgb {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// write formats each channel as two lowercase hex digits, so {255, 16, 0} gives "#ff1000". read
// parses the same layout back with sscanf.
struct RgbAsHex {
    template <class Json>
    static void write(Json& json, const Rgb& rgb) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
        json = text;
    }
    template <class Json>
    static void read(const Json& json, Rgb& rgb) {
        std::sscanf(json.template get<std::string>().c_str(), "#%2x%2x%2x", &rgb.red, &rgb.green, &rgb.blue);
    }
};

// The initialisers matter to the defaulted rows. gamma keeps 2.2 and columns keeps 4 when their
// keys are absent or null, and rows is then derived from columns.
struct Palette {
    std::string name;
    std::int64_t count = 0;
    Shade shade = Shade::light;
    std::vector<Swatch> swatches;
    std::map<std::string, Swatch> named;
    std::optional<Swatch> accent;
    std::vector<std::string> tags;
    float gamma = 2.2f;
    std::int64_t columns = 4;
    std::int64_t rows = 0;
    Margins margins;
    Rgb ink;
    friend bool operator==(const Palette&, const Palette&) = default;
};

template <>
struct RecordTable<Palette> {
    static constexpr std::string_view name = "Palette";
    // Order matters here. The rows default reads soFar.columns, so columns must come before it,
    // and written output follows this same order.
    static constexpr auto members = std::tuple{
        field("name", &Palette::name),
        field("count", &Palette::count),
        field("shade", &Palette::shade),
        field("swatches", &Palette::swatches),
        field("named", &Palette::named),
        field("accent", &Palette::accent),
        field("tags", &Palette::tags),
        withDefault("gamma", &Palette::gamma),
        withDefault("columns", &Palette::columns),
        withDefault("rows", &Palette::rows, [](const Palette& soFar) { return soFar.columns * 2; }),
        embedded(&Palette::margins),
        custom<RgbAsHex>("ink", &Palette::ink),
    };
};

struct Scores {
    double ssim = 0;
    std::vector<double> samples;
};

template <>
struct RecordTable<Scores> {
    static constexpr std::string_view name = "Scores";
    static constexpr auto members = std::tuple{
        field("ssim", &Scores::ssim),
        field("samples", &Scores::samples),
    };
    // A NaN or infinity is written as null, and a null ssim reads back as NaN (see the non-finite
    // test).
    static constexpr NonFinite nonFinite = NonFinite::writtenAsNull;
};

struct Strict {
    double width = 0;
};

template <>
struct RecordTable<Strict> {
    static constexpr std::string_view name = "Strict";
    static constexpr auto members = std::tuple{
        field("width", &Strict::width),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The second swatch, the named swatch and accent are left without optional values, so the written
// form shows keys left out. gamma 0.95f checks the shortest-decimal writing of floats.
Palette samplePalette() {
    Palette palette;
    palette.name = "dusk";
    palette.count = 2;
    palette.shade = Shade::dark;
    palette.swatches = {{"#000000", 0.5}, {"#ffffff", std::nullopt}};
    palette.named = {{"paper", {"#f0f0f0", std::nullopt}}};
    palette.tags = {"evening"};
    palette.gamma = 0.95f;
    palette.columns = 3;
    palette.rows = 6;
    palette.margins = {1, 2};
    palette.ink = {255, 16, 0};
    return palette;
}

TEST(RecordCodec, WritesTheTableInOrderAndLeavesAbsentOptionalsOut) {
    ordered_json written;
    // ordered_json keeps table order, so the dump follows the table row by row. The second weight
    // and accent are left out, the margins appear inline, and gamma appears as 0.95.
    RecordJSON::write(written, samplePalette());
    EXPECT_EQ(written.dump(),
              R"({"name":"dusk","count":2,"shade":"dark",)"
              R"("swatches":[{"hex":"#000000","weight":0.5},{"hex":"#ffffff"}],)"
              R"("named":{"paper":{"hex":"#f0f0f0"}},"tags":["evening"],"gamma":0.95,"columns":3,"rows":6,)"
              R"("margin_left":1,"margin_right":2,"ink":"#ff1000"})");
}

TEST(RecordCodec, ReadsBackWhatItWroteForBothJSONTypes) {
    const Palette palette = samplePalette();
    json plain;
    RecordJSON::write(plain, palette);
    // recordDecoding reads nested swatches through Swatch's own from_json, and both paths must
    // yield an equal Palette.
    EXPECT_EQ(RecordJSON::decode<Palette>(plain, recordDecoding()), palette);
    ordered_json ordered;
    RecordJSON::write(ordered, palette);
    EXPECT_EQ(RecordJSON::decode<Palette>(ordered, recordDecoding()), palette);
    // The model's family descends into the swatches itself and reads the same record.
    EXPECT_EQ(RecordJSON::decode<Palette>(plain, JSONRecordFamily("palette.json")), palette);
}

TEST(RecordCodec, AbsentOrNullDefaultedRowsKeepOrDeriveTheirDefault) {
    json minimal = {{"name", "x"},
                    {"count", 1},
                    {"shade", "light"},
                    {"swatches", json::array()},
                    {"named", json::object()},
                    {"tags", json::array()},
                    {"gamma", nullptr},
                    {"margin_left", 0},
                    {"margin_right", 0},
                    {"ink", "#000000"}};
    // rows is absent, so it takes columns * 2. columns is absent too and keeps 4, which gives 8.
    // Once columns is 5 and rows is 1, both are read as written.
    Palette read = RecordJSON::decode<Palette>(minimal, recordDecoding());
    EXPECT_FLOAT_EQ(read.gamma, 2.2f);
    EXPECT_EQ(read.columns, 4);
    EXPECT_EQ(read.rows, 8) << "derived from the columns read before it";
    minimal["columns"] = 5;
    minimal["rows"] = 1;
    read = RecordJSON::decode<Palette>(minimal, recordDecoding());
    EXPECT_EQ(read.columns, 5);
    EXPECT_EQ(read.rows, 1);
}

TEST(RecordCodec, AFailedReadLeavesTheTargetAsItWas) {
    Palette target = samplePalette();
    json broken;
    RecordJSON::write(broken, target);
    // The bad count comes after a changed name. target must still equal the sample afterwards, so
    // nothing may reach it unless the whole read succeeds.
    broken["count"] = "two";
    broken["name"] = "changed";
    EXPECT_THROW(RecordJSON::read(broken, target, recordDecoding()), RecordDecodingError);
    EXPECT_EQ(target, samplePalette());
}

TEST(RecordCodec, FaultsInsideNestedRecordsAreWordedByTheNestedRecordOrItsPath) {
    json document;
    RecordJSON::write(document, samplePalette());
    // Under recordDecoding the fault is raised inside Swatch's from_json and names only the Swatch
    // record. JSONRecordFamily reports the full path instead, swatches[1].hex.
    document["swatches"][1]["hex"] = 7;
    try {
        RecordJSON::decode<Palette>(document, recordDecoding());
        FAIL();
    } catch (const RecordDecodingError& error) {
        EXPECT_STREQ(error.what(), "Swatch: key \"hex\" must hold a string");
    }
    try {
        RecordJSON::decode<Palette>(document, JSONRecordFamily("palette.json"));
        FAIL();
    } catch (const JSONRecordError& error) {
        EXPECT_STREQ(error.what(), "palette.json: swatches[1].hex must be a string");
    }
    document["swatches"][1]["hex"] = "#ffffff";
    // A name-keyed entry that is not an object is reported with its path, named.paper.
    document["named"]["paper"] = 3;
    try {
        RecordJSON::decode<Palette>(document, JSONRecordFamily("palette.json"));
        FAIL();
    } catch (const JSONRecordError& error) {
        EXPECT_STREQ(error.what(), "palette.json: named.paper must be an object");
    }
}

TEST(RecordCodec, AnUnknownRawValueIsTheFamilysFault) {
    json document;
    RecordJSON::write(document, samplePalette());
    document["shade"] = "grey";
    try {
        RecordJSON::decode<Palette>(document, recordDecoding());
        FAIL();
    } catch (const RecordDecodingError& error) {
        EXPECT_STREQ(error.what(), "Palette: unknown shade 'grey'");
    }
    // With libraryRecords the unknown shade surfaces as nlohmann's own other_error rather than a
    // RecordDecodingError.
    EXPECT_THROW(RecordJSON::decode<Palette>(document, libraryRecords()), nlohmann::json::other_error);
}

TEST(RecordCodec, NumbersThatAreNotFiniteAreNullOrRefusedAsTheTableSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    json scores;
    RecordJSON::write(scores, Scores{nan, {1.0, std::numeric_limits<double>::infinity()}});
    // Plain json sorts keys, so samples comes first. The NaN ssim and the infinite sample were
    // both written as null.
    EXPECT_EQ(scores.dump(), R"({"samples":[1.0,null],"ssim":null})");
    EXPECT_TRUE(std::isnan(
        RecordJSON::decode<Scores>(json{{"ssim", nullptr}, {"samples", json::array()}}, recordDecoding())
            .ssim));
    try {
        RecordJSON::decode<Scores>(json{{"samples", json::array()}}, recordDecoding());
        FAIL();
    } catch (const RecordDecodingError& error) {
        EXPECT_STREQ(error.what(), "Scores: missing key 'ssim'")
            << "a score that may be null is still required";
    }
    json strict;
    try {
        // Under refused, writing throws RecordEncodingError naming the record instead of storing
        // the NaN.
        RecordJSON::write(strict, Strict{nan});
        FAIL();
    } catch (const RecordEncodingError& error) {
        EXPECT_STREQ(error.what(), "Strict holds a number that is not finite");
    }
}

}  // namespace
}  // namespace qv
