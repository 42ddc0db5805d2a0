/*
 * Turns each fault the reader finds into the exception and wording of one of three families, so
 * one reader can serve callers that catch different error types. RecordDecodingFamily names the
 * record and the quoted key. JSONRecordFamily names the document and the member's dotted path from
 * the top. LibraryRecordFamily builds nlohmann::json exceptions with the library's ids. Each fault
 * function ends in a throw, either directly or through another fault function of its family; the
 * families differ in whether nullMember returns. The two families without state are shared through
 * function-local statics.
 */
#include "base/json/record_families.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace qv {
namespace {

std::string quoted(const char* key) {
    return "\"" + std::string(key) + "\"";
}

// A list member's expectation from the expectation of its elements.
RecordExpectation listOf(RecordExpectation element) {
    switch (element) {
        case RecordExpectation::text:
            return RecordExpectation::texts;
        case RecordExpectation::number:
            return RecordExpectation::numbers;
        case RecordExpectation::integer:
            return RecordExpectation::integers;
        default:
            return RecordExpectation::list;
    }
}

}  // namespace

const char* expectationWords(RecordExpectation expected) {
    switch (expected) {
        case RecordExpectation::object:
            return "an object";
        case RecordExpectation::integer:
            return "an integer";
        case RecordExpectation::number:
        case RecordExpectation::numberOrNull:
            return "a number";
        case RecordExpectation::boolean:
            return "a boolean";
        case RecordExpectation::text:
            return "a string";
        case RecordExpectation::list:
        case RecordExpectation::texts:
        case RecordExpectation::numbers:
        case RecordExpectation::integers:
            return "an array";
    }
    // Reached only for a value outside the enumeration, since each named case returns.
    return "a value";
}

// Returning lets required() hand the null on to the member's own type check, which then judges it.
void RecordFamily::nullMember(const RecordPlace&, const char*) const {}

double finiteForEncoding(double value, std::string_view record) {
    // NaN and both infinities fail isfinite, so none of them reaches a writer; every finite value
    // passes through unchanged.
    if (!std::isfinite(value))
        throw RecordEncodingError(std::string(record) + " holds a number that is not finite");
    return value;
}

// ---- RecordDecodingFamily

namespace {

// Yields, for example, PresetSpec: key "units", which each decoding fault completes with its own
// ending.
std::string decodingPrefix(const RecordPlace& place, const char* key) {
    return std::string(place.record) + ": key " + quoted(key);
}

// Sharper than expectationWords: the integer names its 64-bit range and each list kind names its
// element type, while the other kinds keep the shared wording.
const char* decodingWords(RecordExpectation expected) {
    switch (expected) {
        case RecordExpectation::integer:
            return "an integer within 64 bits";
        case RecordExpectation::list:
            return "a list";
        case RecordExpectation::texts:
            return "a list of strings";
        case RecordExpectation::numbers:
            return "a list of numbers";
        case RecordExpectation::integers:
            return "a list of integers";
        default:
            return expectationWords(expected);
    }
}

}  // namespace

void RecordDecodingFamily::nullMember(const RecordPlace& place, const char* key) const {
    // Unlike the default, a null required member is refused here before any type check.
    throw RecordDecodingError(decodingPrefix(place, key) + " is null");
}

void RecordDecodingFamily::notAnObject(const RecordPlace& place, const char*, std::string_view) const {
    throw RecordDecodingError(std::string(place.record) + " must be a JSON object");
}

void RecordDecodingFamily::missing(const RecordPlace& place, const char* key,
                                   RecordExpectation expected) const {
    // A member read as a number-or-null gets its own wording, with single quotes and no word
    // "key", as in PresetSpec: missing key 'score'.
    if (expected == RecordExpectation::numberOrNull)
        throw RecordDecodingError(std::string(place.record) + ": missing key '" + key + "'");
    throw RecordDecodingError(decodingPrefix(place, key) + " is missing");
}

void RecordDecodingFamily::wrongType(const RecordPlace& place, const char* key, RecordExpectation expected,
                                     std::string_view) const {
    // An object member is worded without the quoted key, as in PresetSpec: layout is not an
    // object.
    if (expected == RecordExpectation::object)
        throw RecordDecodingError(std::string(place.record) + ": " + key + " is not an object");
    throw RecordDecodingError(decodingPrefix(place, key) + " must hold " + decodingWords(expected));
}

void RecordDecodingFamily::wrongElement(const RecordPlace& place, const char* key, const std::string& name,
                                        RecordExpectation expected, std::string_view actual) const {
    // A list element is reported as the whole member holding the wrong kind of list, so an integer
    // element gives "must hold a list of integers". wrongType never returns, so the throw below is
    // reached only for a map entry, which is named as key.name.
    if (name.empty())
        wrongType(place, key, listOf(expected), actual);
    throw RecordDecodingError(std::string(place.record) + ": " + key + "." + name + " is not " +
                              expectationWords(expected));
}

void RecordDecodingFamily::unknownValue(const RecordPlace& place, const char*, std::string_view noun,
                                        const std::string& raw) const {
    throw RecordDecodingError(std::string(place.record) + ": unknown " + std::string(noun) + " '" + raw +
                              "'");
}

// ---- JSONRecordFamily

namespace {

std::string keyPath(const RecordPlace& place, const char* key) {
    return place.path.empty() ? std::string(key) : place.path + "." + key;
}

}  // namespace

void JSONRecordFamily::nullMember(const RecordPlace& place, const char* key) const {
    // Counting a null as missing gives it the same "required key ... is missing" text; missing
    // ignores the expectation passed.
    missing(place, key, RecordExpectation::object);
}

void JSONRecordFamily::notAnObject(const RecordPlace& place, const char*, std::string_view) const {
    // At the top the path is empty, so the fault reads, for example, config.json: the document
    // must be an object.
    throw JSONRecordError(document_ + ": " + (place.path.empty() ? "the document" : place.path) +
                          " must be an object");
}

void JSONRecordFamily::missing(const RecordPlace& place, const char* key, RecordExpectation) const {
    throw JSONRecordError(document_ + ": the required key " + keyPath(place, key) + " is missing");
}

void JSONRecordFamily::wrongType(const RecordPlace& place, const char* key, RecordExpectation expected,
                                 std::string_view) const {
    throw JSONRecordError(document_ + ": " + keyPath(place, key) + " must be " + expectationWords(expected));
}

void JSONRecordFamily::wrongElement(const RecordPlace& place, const char* key, const std::string& name,
                                    RecordExpectation expected, std::string_view) const {
    // A list element is marked "[]" without its index, as in models[] must be an integer; a map
    // entry appends its key after a dot.
    const std::string element = name.empty() ? "[]" : "." + name;
    throw JSONRecordError(document_ + ": " + keyPath(place, key) + element + " must be " +
                          expectationWords(expected));
}

void JSONRecordFamily::unknownValue(const RecordPlace& place, const char* key, std::string_view noun,
                                    const std::string& raw) const {
    throw JSONRecordError(document_ + ": " + keyPath(place, key) + " must name a " + std::string(noun) +
                          ", not '" + raw + "'");
}

// ---- LibraryRecordFamily

namespace {

// The library's names of the types it converts to.
const char* libraryWords(RecordExpectation expected) {
    // All list kinds fall to the default, so a list is always reported as "array", and integer and
    // number share "number".
    switch (expected) {
        case RecordExpectation::object:
            return "object";
        case RecordExpectation::integer:
        case RecordExpectation::number:
        case RecordExpectation::numberOrNull:
            return "number";
        case RecordExpectation::boolean:
            return "boolean";
        case RecordExpectation::text:
            return "string";
        default:
            return "array";
    }
}

}  // namespace

// The place and first key are dropped, because these errors carry only an id and a message; actual
// names the JSON type that was found.
void LibraryRecordFamily::notAnObject(const RecordPlace&, const char*, std::string_view actual) const {
    throw nlohmann::json::type_error::create(304, "cannot use at() with " + std::string(actual), nullptr);
}

// No nullMember override here, so a null required member passes required() and meets the member's
// own type check.
void LibraryRecordFamily::missing(const RecordPlace&, const char* key, RecordExpectation) const {
    throw nlohmann::json::out_of_range::create(403, "key '" + std::string(key) + "' not found", nullptr);
}

void LibraryRecordFamily::wrongType(const RecordPlace&, const char*, RecordExpectation expected,
                                    std::string_view actual) const {
    throw nlohmann::json::type_error::create(
        302, "type must be " + std::string(libraryWords(expected)) + ", but is " + std::string(actual),
        nullptr);
}

void LibraryRecordFamily::wrongElement(const RecordPlace& place, const char* key, const std::string&,
                                       RecordExpectation expected, std::string_view actual) const {
    // The entry name is ignored, so a bad element reads exactly like a bad member of the element's
    // type.
    wrongType(place, key, expected, actual);
}

void LibraryRecordFamily::unknownValue(const RecordPlace&, const char*, std::string_view noun,
                                       const std::string& raw) const {
    throw nlohmann::json::other_error::create(501, "unknown " + std::string(noun) + " '" + raw + "'",
                                              nullptr);
}

const RecordDecodingFamily& recordDecoding() {
    // A function-local static is built once, on the first call, and the language makes that
    // thread-safe; it lives until exit, so callers may keep the reference.
    static const RecordDecodingFamily family;
    return family;
}

const LibraryRecordFamily& libraryRecords() {
    static const LibraryRecordFamily family;
    return family;
}

}  // namespace qv
