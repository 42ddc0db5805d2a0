/*
 * Tests that the three record families (recordDecoding, JSONRecordFamily and libraryRecords) each
 * report the same malformed Probe document with their own wording and exception type, and each
 * apply their own rule for integers. kValid is one document all families read; with and without
 * turn it into documents that differ from it in exactly one key. faultOf and countRead reduce a
 * decode to a message or an optional value, so one table row can check all three families.
 */
#include "base/json/record_families.h"

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_codec.h"

namespace qv {

// A record with one member of each shape the families check: a 64-bit integer, a list of strings,
// a string-to-integer map and an optional boolean.
struct Probe {
    std::int64_t count = 0;
    std::vector<std::string> tags;
    std::map<std::string, std::int64_t> counts;
    std::optional<bool> flag;
};

// Gives decode Probe's name and keyed members; the name is the "Probe" that starts every message
// of the recordDecoding family.
template <>
struct RecordTable<Probe> {
    static constexpr std::string_view name = "Probe";
    static constexpr auto members = std::tuple{
        field("count", &Probe::count),
        field("tags", &Probe::tags),
        field("counts", &Probe::counts),
        field("flag", &Probe::flag),
    };
};

namespace {

using nlohmann::json;

// Has no "flag" key, and every family still reads it (the 12.0 integer case), so an absent
// optional member is not a fault.
const json kValid = {{"count", 3}, {"tags", {"a"}}, {"counts", {{"a", 1}}}};

// Replaces one key of a copy of kValid, so the resulting fault comes from that key alone.
json with(const char* key, json value) {
    json probe = kValid;
    probe[key] = std::move(value);
    return probe;
}

json without(const char* key) {
    json probe = kValid;
    probe.erase(key);
    return probe;
}

// Any std::exception becomes its what() text; a successful read returns "(read)", so a case that
// wrongly decodes fails with a readable mismatch.
template <class Family>
std::string faultOf(const json& probe, const Family& family) {
    try {
        RecordJSON::decode<Probe>(probe, family);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(read)";
}

struct FaultCase {
    json probe;
    std::string decoding;  // RecordDecodingFamily
    std::string document;  // JSONRecordFamily("probe.json")
    std::string library;   // LibraryRecordFamily
};

// The null case shows one difference beyond wording: recordDecoding tells a null key apart from a
// missing one, while the document family reports both as missing.
TEST(RecordFamilies, EachFamilyWordsEveryFaultItsOwnWay) {
    const FaultCase cases[] = {
        {json::array(), "Probe must be a JSON object", "probe.json: the document must be an object",
         "[json.exception.type_error.304] cannot use at() with array"},
        {without("count"), "Probe: key \"count\" is missing", "probe.json: the required key count is missing",
         "[json.exception.out_of_range.403] key 'count' not found"},
        {with("count", nullptr), "Probe: key \"count\" is null",
         "probe.json: the required key count is missing",
         "[json.exception.type_error.302] type must be number, but is null"},
        {with("count", "3"), "Probe: key \"count\" must hold an integer within 64 bits",
         "probe.json: count must be an integer",
         "[json.exception.type_error.302] type must be number, but is string"},
        {with("tags", "a"), "Probe: key \"tags\" must hold a list of strings",
         "probe.json: tags must be an array",
         "[json.exception.type_error.302] type must be array, but is string"},
        {with("tags", {1}), "Probe: key \"tags\" must hold a list of strings",
         "probe.json: tags[] must be a string",
         "[json.exception.type_error.302] type must be string, but is number"},
        {with("counts", json::array()), "Probe: counts is not an object",
         "probe.json: counts must be an object",
         "[json.exception.type_error.302] type must be object, but is array"},
        {with("counts", {{"a", "1"}}), "Probe: counts.a is not an integer",
         "probe.json: counts.a must be an integer",
         "[json.exception.type_error.302] type must be number, but is string"},
        {with("flag", 1), "Probe: key \"flag\" must hold a boolean", "probe.json: flag must be a boolean",
         "[json.exception.type_error.302] type must be boolean, but is number"},
    };
    // Each document goes through all three families; streaming c.probe prints the offending
    // document when an expectation fails.
    for (const FaultCase& c : cases) {
        EXPECT_EQ(faultOf(c.probe, recordDecoding()), c.decoding) << c.probe;
        EXPECT_EQ(faultOf(c.probe, JSONRecordFamily("probe.json")), c.document) << c.probe;
        EXPECT_EQ(faultOf(c.probe, libraryRecords()), c.library) << c.probe;
    }
}

// Each family throws its own type: RecordDecodingError, JSONRecordError, or nlohmann's
// out_of_range for a missing key.
TEST(RecordFamilies, ErrorTypesAreTheOnesCallersCatch) {
    EXPECT_THROW(RecordJSON::decode<Probe>(without("count"), recordDecoding()), RecordDecodingError);
    EXPECT_THROW(RecordJSON::decode<Probe>(without("count"), JSONRecordFamily("p")), JSONRecordError);
    EXPECT_THROW(RecordJSON::decode<Probe>(without("count"), libraryRecords()), nlohmann::json::out_of_range);
}

// Read from the table: a whole-valued double such as 12.0 is accepted by all families; 2.5 is
// truncated to 2 only by libraryRecords; a boolean is always refused; doubles of 2^62 and -2^63
// pass recordDecoding and libraryRecords but not the document family; 2^63, one past INT64_MAX,
// passes none; UINT64_MAX wraps to -1 only in libraryRecords.
TEST(RecordFamilies, IntegersFollowEachFamilysRule) {
    struct IntegerCase {
        json value;
        std::optional<std::int64_t> decoding, document, library;
    };
    const IntegerCase cases[] = {
        {12.0, 12, 12, 12},
        {2.5, std::nullopt, std::nullopt, 2},
        {true, std::nullopt, std::nullopt, std::nullopt},
        {0x1p62, std::int64_t(1) << 62, std::nullopt, std::int64_t(1) << 62},
        {-0x1p63, INT64_MIN, std::nullopt, INT64_MIN},
        {0x1p63, std::nullopt, std::nullopt, std::nullopt},
        {UINT64_MAX, std::nullopt, std::nullopt, -1},
        {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX},
    };
    // Any exception counts as "not read", so the table records only whether a value came through
    // and which one.
    const auto countRead = [](const json& value, const auto& family) -> std::optional<std::int64_t> {
        try {
            return RecordJSON::decode<Probe>(with("count", value), family).count;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(countRead(c.value, recordDecoding()), c.decoding) << c.value;
        EXPECT_EQ(countRead(c.value, JSONRecordFamily("p")), c.document) << c.value;
        // Beyond every integer the library's conversion is undefined.
        if (c.value != json(0x1p63)) {
            EXPECT_EQ(countRead(c.value, libraryRecords()), c.library) << c.value;
        }
    }
}

}  // namespace
}  // namespace qv
