/*
 * JSON conversion for five text records, each in both nlohmann::json and nlohmann::ordered_json,
 * with every overload passing straight to RecordJSON. They sit in namespace qv beside the types,
 * so nlohmann's argument-dependent lookup finds them when a record is assigned to a json value or
 * read with get. Every read passes libraryRecords(), and every write takes the record alone.
 */
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "engine/text/font_match_result.h"
#include "engine/text/local_retype_result.h"
#include "engine/text/recognized_text_box.h"
#include "engine/text/text_outline_result.h"

namespace qv {

// ordered_json keeps object keys in insertion order where json sorts them; both overloads of each
// type share the same RecordJSON path.
void to_json(nlohmann::json& json, const FontMatchCandidate& candidate) {
    RecordJSON::write(json, candidate);
}
void to_json(nlohmann::ordered_json& json, const FontMatchCandidate& candidate) {
    RecordJSON::write(json, candidate);
}
void from_json(const nlohmann::json& json, FontMatchCandidate& candidate) {
    RecordJSON::read(json, candidate, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, FontMatchCandidate& candidate) {
    RecordJSON::read(json, candidate, libraryRecords());
}

void to_json(nlohmann::json& json, const RetypedRegionInfo& region) {
    RecordJSON::write(json, region);
}
void to_json(nlohmann::ordered_json& json, const RetypedRegionInfo& region) {
    RecordJSON::write(json, region);
}
void from_json(const nlohmann::json& json, RetypedRegionInfo& region) {
    RecordJSON::read(json, region, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, RetypedRegionInfo& region) {
    RecordJSON::read(json, region, libraryRecords());
}

void to_json(nlohmann::json& json, const LocalRetypeResult& result) {
    RecordJSON::write(json, result);
}
void to_json(nlohmann::ordered_json& json, const LocalRetypeResult& result) {
    RecordJSON::write(json, result);
}
void from_json(const nlohmann::json& json, LocalRetypeResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, LocalRetypeResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}

// RecognizedTextBox as recognizeText produces it: the box in top-left pixels, clamped to the
// image, with the engine's normalised box kept alongside.
void to_json(nlohmann::json& json, const RecognizedTextBox& box) {
    RecordJSON::write(json, box);
}
void to_json(nlohmann::ordered_json& json, const RecognizedTextBox& box) {
    RecordJSON::write(json, box);
}
void from_json(const nlohmann::json& json, RecognizedTextBox& box) {
    RecordJSON::read(json, box, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, RecognizedTextBox& box) {
    RecordJSON::read(json, box, libraryRecords());
}

void to_json(nlohmann::json& json, const TextOutlineResult& result) {
    RecordJSON::write(json, result);
}
void to_json(nlohmann::ordered_json& json, const TextOutlineResult& result) {
    RecordJSON::write(json, result);
}
void from_json(const nlohmann::json& json, TextOutlineResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}
void from_json(const nlohmann::ordered_json& json, TextOutlineResult& result) {
    RecordJSON::read(json, result, libraryRecords());
}

}  // namespace qv
