/*
 * Binds the batch record types to JSON: each to_json and from_json pair hands its record to
 * RecordJSON with the member table from the header. Every read goes through one BatchRecordFamily,
 * whose overrides turn each decoding problem into a BatchRecordDecodingError whose message names
 * the member. The two encoders fix the layout of stored files and of event lines on top of
 * PrettyJSON.
 */
#include "services/batch/batch_records.h"

#include <nlohmann/json.hpp>

#include "base/encoding/base64.h"
#include "base/json/pretty_json.h"
#include "base/json/record_codec.h"
#include "base/json/record_family.h"

namespace qv {
namespace {

using Json = nlohmann::json;

// The batch's wording. A member is held to the JSON type its table gives: a number never reads as
// a flag, a fraction never as an integer, and a missing required member fails the whole record.
class BatchRecordFamily final : public RecordFamily {
  public:
    static constexpr bool readsNestedRecords = true;

    // Integer members accept integer tokens only, so a value such as 1.5 is refused for
    // total_files.
    IntegerRule integers() const override { return IntegerRule::integerTokensOnly; }

    // The message depends on the place: inside a parent member it names that member; otherwise it
    // names the table's first key when there is one, which is why the manifest and the bridge
    // answer list items and artifacts first.
    [[noreturn]] void notAnObject(const RecordPlace& place, const char* firstKey,
                                  std::string_view) const override {
        if (place.parentKey)
            throw BatchRecordDecodingError(member(place.parentKey) + " is not an object.");
        if (!firstKey)
            throw BatchRecordDecodingError("Expected a JSON object.");
        throw BatchRecordDecodingError("Expected a JSON object holding \"" + std::string(firstKey) + "\".");
    }

    [[noreturn]] void missing(const RecordPlace&, const char* key, RecordExpectation) const override {
        throw BatchRecordDecodingError("Missing required member \"" + std::string(key) + "\".");
    }

    [[noreturn]] void wrongType(const RecordPlace&, const char* key, RecordExpectation expected,
                                std::string_view) const override {
        // Reads, for example, Member "ssim" is not a number, with the wording taken from words.
        throw BatchRecordDecodingError(member(key) + " is not " + words(expected) + ".");
    }

    [[noreturn]] void wrongElement(const RecordPlace& place, const char* key, const std::string&,
                                   RecordExpectation expected, std::string_view actual) const override {
        // A bad element inside an array or map is reported in the same wording as a wrong member
        // type.
        wrongType(place, key, expected, actual);
    }

    [[noreturn]] void unknownValue(const RecordPlace&, const char* key, std::string_view noun,
                                   const std::string& raw) const override {
        // Reads Member "key" names no noun: "raw", with the raw text quoted so the rejected
        // spelling is visible.
        throw BatchRecordDecodingError(member(key) + " names no " + std::string(noun) + ": \"" + raw + "\".");
    }

  private:
    static std::string member(const char* key) { return "Member \"" + std::string(key) + "\""; }

    // Array expectations get batch wording; every other expectation uses the shared
    // expectationWords.
    static const char* words(RecordExpectation expected) {
        switch (expected) {
            case RecordExpectation::texts: return "an array of strings";
            case RecordExpectation::numbers: return "an array of numbers";
            case RecordExpectation::integers: return "an array of integers";
            default: return expectationWords(expected);
        }
    }
};

// One stateless instance serves every read in this file.
const BatchRecordFamily kBatchRecords;

}  // namespace

std::optional<std::vector<std::uint8_t>> BridgeArtifactPayload::decodedData() const {
    // Only the exact lower-case "base64" decodes, giving nothing when the text is not strict
    // base64; "utf8" or any other encoding returns the content's bytes unchanged.
    if (encoding == "base64")
        return Base64::decode(content, Base64::Strictness::strict);
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

void to_json(Json& j, const BatchEvent& event) {
    RecordJSON::write(j, event);
}
void from_json(const Json& j, BatchEvent& event) {
    RecordJSON::read(j, event, kBatchRecords);
}

void to_json(Json& j, const BatchManifestItem& item) {
    RecordJSON::write(j, item);
}
void from_json(const Json& j, BatchManifestItem& item) {
    RecordJSON::read(j, item, kBatchRecords);
}

void to_json(Json& j, const BatchManifest& manifest) {
    RecordJSON::write(j, manifest);
}
void from_json(const Json& j, BatchManifest& manifest) {
    RecordJSON::read(j, manifest, kBatchRecords);
}

void to_json(Json& j, const BatchCacheRecord& record) {
    RecordJSON::write(j, record);
}
void from_json(const Json& j, BatchCacheRecord& record) {
    RecordJSON::read(j, record, kBatchRecords);
}

void to_json(Json& j, const BridgeArtifactPayload& payload) {
    RecordJSON::write(j, payload);
}
void from_json(const Json& j, BridgeArtifactPayload& payload) {
    RecordJSON::read(j, payload, kBatchRecords);
}

void to_json(Json& j, const BridgeBatchItemResponse& response) {
    RecordJSON::write(j, response);
}
void from_json(const Json& j, BridgeBatchItemResponse& response) {
    RecordJSON::read(j, response, kBatchRecords);
}

std::string encodeBatchFile(const Json& value) {
    // Used for the manifest and cache files; replacing invalid UTF-8 keeps a file with an odd name
    // recorded instead of throwing.
    return PrettyJSON::write(value, {.escapeSlashes = true, .replaceInvalidUtf8 = true});
}

std::string encodeBatchEventLine(const BatchEvent& event) {
    // The file options plus compact, so each event fits on one line of output.
    return PrettyJSON::write(Json(event), {.escapeSlashes = true, .compact = true, .replaceInvalidUtf8 = true});
}

}  // namespace qv
