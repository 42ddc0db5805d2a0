#pragma once
// How one family of records words the faults of what it reads. Every record is read by the one
// strict reader (record_reader.h); the families differ only in their error types and texts, in
// how they judge a whole number written with a fraction and a required member that is null, and
// in whether a record nested in another is read by the enclosing reader (whose faults then name
// the nested member's place) or handed to the nested record's own from_json.

#include <string>
#include <string_view>

namespace qv {

// What a member should hold, as a family names it in a fault.
enum class RecordExpectation {
    object,  // a nested record, or an object of values keyed by name
    integer,
    number,
    numberOrNull,  // a score that is written as null when it is not a number
    boolean,
    text,
    list,      // a list of records or of values read by their own from_json
    texts,     // a list of strings
    numbers,   // a list of numbers
    integers,  // a list of integers
};

// One value as a sentence names it ("an integer", "a string"); every kind of list is "an array".
const char* expectationWords(RecordExpectation expected);

// Where the record being read sits in its document.
struct RecordPlace {
    std::string_view record;  // the name its key table gives it ("PresetSpec")
    // From the document's top, as "vision_config.width" or "models[0]"; "" for the top itself.
    std::string path;
    // The member of the enclosing record that holds it; null at the top and in a list or map.
    const char* parentKey = nullptr;
};

// How a family tells an integer member from another number.
enum class IntegerRule {
    wholeWithin64Bits,  // any whole value a signed 64-bit integer holds, "12.0" included
    wholeBelow2To62,    // the same, but one written with a fraction must be below 2^62 in magnitude
    integerTokensOnly,  // only a number written without a fraction
    // As the JSON library converts and refuses (get<T>()): any number, a fraction cut off.
    libraryConversion,
};

// A family's rules and wording. Each fault function throws the family's error and never returns.
// A family class also says, as `static constexpr bool readsNestedRecords`, whether its reader
// descends into nested records itself.
class RecordFamily {
  public:
    virtual ~RecordFamily() = default;

    virtual IntegerRule integers() const = 0;

    // A required member that is present as null. The default lets the member's own check judge
    // the null (and usually refuse it as a value of the wrong type).
    virtual void nullMember(const RecordPlace& place, const char* key) const;

    // The record's JSON is not an object; `actual` names what it is ("array"). `firstKey` is the
    // key of the record's first member when that member is required, else null.
    [[noreturn]] virtual void notAnObject(const RecordPlace& place, const char* firstKey,
                                          std::string_view actual) const = 0;
    [[noreturn]] virtual void missing(const RecordPlace& place, const char* key,
                                      RecordExpectation expected) const = 0;
    [[noreturn]] virtual void wrongType(const RecordPlace& place, const char* key, RecordExpectation expected,
                                        std::string_view actual) const = 0;
    // One element of a list member (`name` empty) or one value of an object member (`name` its
    // key) holds something other than `expected`.
    [[noreturn]] virtual void wrongElement(const RecordPlace& place, const char* key, const std::string& name,
                                           RecordExpectation expected, std::string_view actual) const = 0;
    // A member read by raw value holds a text that names no case; `noun` names the enumeration.
    [[noreturn]] virtual void unknownValue(const RecordPlace& place, const char* key, std::string_view noun,
                                           const std::string& raw) const = 0;
};

}  // namespace qv
