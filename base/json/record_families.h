#pragma once
// The record families every floor shares. Each throws its own error type with its own wording;
// callers catch those types, so their texts are part of the contract.
//   RecordDecodingFamily: the records the wrapper exchanges with the library, the studio's and the
//     benchmark's; faults name the record ("PresetSpec: key \"units\" is missing").
//   JSONRecordFamily: the files and answers the model reads; faults name the document and the
//     member's dotted path ("config.json: language_config.hidden_size must be an integer").
//   LibraryRecordFamily: records that keep the JSON library's own conversions and exceptions
//     (nlohmann::json::exception, "key 'name' not found").

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json/record_family.h"

namespace qv {

// A record whose JSON lacks a key or holds a value of the wrong type.
class RecordDecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A record holding a value JSON cannot carry (NaN, infinity), refused before it is written.
class RecordEncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A document the model reads whose member is missing or of the wrong type.
class JSONRecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `value` when finite; otherwise throws RecordEncodingError naming `record`.
double finiteForEncoding(double value, std::string_view record);

// Every key of a record is required (optional members aside) and must hold its own type; an
// integer is any whole value within 64 bits; null is no value for a required key.
class RecordDecodingFamily final : public RecordFamily {
  public:
    static constexpr bool readsNestedRecords = false;

    IntegerRule integers() const override { return IntegerRule::wholeWithin64Bits; }
    void nullMember(const RecordPlace& place, const char* key) const override;
    [[noreturn]] void notAnObject(const RecordPlace& place, const char* firstKey,
                                  std::string_view actual) const override;
    [[noreturn]] void missing(const RecordPlace& place, const char* key,
                              RecordExpectation expected) const override;
    [[noreturn]] void wrongType(const RecordPlace& place, const char* key, RecordExpectation expected,
                                std::string_view actual) const override;
    [[noreturn]] void wrongElement(const RecordPlace& place, const char* key, const std::string& name,
                                   RecordExpectation expected, std::string_view actual) const override;
    [[noreturn]] void unknownValue(const RecordPlace& place, const char* key, std::string_view noun,
                                   const std::string& raw) const override;
};

// Faults name `document` (the file, or the record when it is read alone) and the member's path
// from the top; a null required member counts as missing.
class JSONRecordFamily final : public RecordFamily {
  public:
    static constexpr bool readsNestedRecords = true;

    explicit JSONRecordFamily(std::string document) : document_(std::move(document)) {}

    IntegerRule integers() const override { return IntegerRule::wholeBelow2To62; }
    void nullMember(const RecordPlace& place, const char* key) const override;
    [[noreturn]] void notAnObject(const RecordPlace& place, const char* firstKey,
                                  std::string_view actual) const override;
    [[noreturn]] void missing(const RecordPlace& place, const char* key,
                              RecordExpectation expected) const override;
    [[noreturn]] void wrongType(const RecordPlace& place, const char* key, RecordExpectation expected,
                                std::string_view actual) const override;
    [[noreturn]] void wrongElement(const RecordPlace& place, const char* key, const std::string& name,
                                   RecordExpectation expected, std::string_view actual) const override;
    [[noreturn]] void unknownValue(const RecordPlace& place, const char* key, std::string_view noun,
                                   const std::string& raw) const override;

  private:
    std::string document_;
};

// The JSON library's own judgement: at() and get<T>() as they convert and throw.
class LibraryRecordFamily final : public RecordFamily {
  public:
    static constexpr bool readsNestedRecords = false;

    IntegerRule integers() const override { return IntegerRule::libraryConversion; }
    [[noreturn]] void notAnObject(const RecordPlace& place, const char* firstKey,
                                  std::string_view actual) const override;
    [[noreturn]] void missing(const RecordPlace& place, const char* key,
                              RecordExpectation expected) const override;
    [[noreturn]] void wrongType(const RecordPlace& place, const char* key, RecordExpectation expected,
                                std::string_view actual) const override;
    [[noreturn]] void wrongElement(const RecordPlace& place, const char* key, const std::string& name,
                                   RecordExpectation expected, std::string_view actual) const override;
    [[noreturn]] void unknownValue(const RecordPlace& place, const char* key, std::string_view noun,
                                   const std::string& raw) const override;
};

// The shared instances of the families without state.
const RecordDecodingFamily& recordDecoding();
const LibraryRecordFamily& libraryRecords();

}  // namespace qv
