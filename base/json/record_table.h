#pragma once
// A record's key table: one row per JSON key, naming the member it maps to. The one table gives
// both directions (record_codec.h): writing puts the members in table order, reading takes them
// in the same order. A row's kind follows from its member's type:
//   - std::optional<T>: absent or null reads as nothing, and nothing is left out when written;
//   - a type with a table of its own: a nested record; a std::vector or std::set of such values,
//     a list; a std::map from text to it, an object keyed by name;
//   - an enumeration with RawValues: its raw text;
//   - a type with to_json / from_json of its own and no table: handed to them (also in lists,
//     sets and maps);
//   - otherwise one of the reader's value kinds (flags, integers, numbers, text, lists of them).
// Rows that read otherwise say so: withDefault (absent or null keeps a default), embedded (the
// rows of a part's own table at this level), custom (a codec of the row's own).
//
// A table lives in its record's header, so that every record holding it can write and read it
// (only a record no other code converts keeps its table in its one source file):
//   template <>
//   struct RecordTable<PresetInfo> {
//       static constexpr std::string_view name = "PresetInfo";
//       static constexpr auto members = std::tuple{
//           field("id", &PresetInfo::id),
//           ...
//       };
//       static constexpr NonFinite nonFinite = NonFinite::refused;  // optional; kept otherwise
//   };

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>

#include "base/json/non_finite.h"

namespace qv {

template <class Record>
struct RecordTable;

// The cases of an enumeration written as raw text, specialised beside the enumeration:
//   static constexpr std::string_view noun = "bucket";   // as faults name it
//   static std::string_view rawValue(E value);
//   static std::optional<E> fromRaw(std::string_view raw);
template <class Enumeration>
struct RawValues;

template <class Record, class Value>
struct Field {
    using Member = Value;
    const char* key;
    Value Record::*member;
};

// Absent or null: the member takes `defaultOf(the record read so far)`, or keeps the value of a
// default-constructed record when `Default` is std::nullptr_t; always written.
template <class Record, class Value, class Default>
struct DefaultedField {
    using Member = Value;
    const char* key;
    Value Record::*member;
    Default defaultOf;
};

template <class Record, class Part>
struct EmbeddedField {
    Part Record::*member;
};

// `Codec` has static template functions write(Json&, const Value&) and read(const Json&, Value&);
// the reader hands it the member's value, present and (where the family says so) not null.
template <class Record, class Value, class Codec>
struct CustomField {
    using Member = Value;
    const char* key;
    Value Record::*member;
};

template <class Record, class Value>
constexpr Field<Record, Value> field(const char* key, Value Record::*member) {
    return {key, member};
}

// Absent or null keeps the value a default-constructed record has.
template <class Record, class Value>
constexpr DefaultedField<Record, Value, std::nullptr_t> withDefault(const char* key, Value Record::*member) {
    return {key, member, nullptr};
}

template <class Record, class Value, class Default>
constexpr DefaultedField<Record, Value, Default> withDefault(const char* key, Value Record::*member,
                                                             Default defaultOf) {
    return {key, member, defaultOf};
}

template <class Record, class Part>
constexpr EmbeddedField<Record, Part> embedded(Part Record::*member) {
    return {member};
}

template <class Codec, class Record, class Value>
constexpr CustomField<Record, Value, Codec> custom(const char* key, Value Record::*member) {
    return {key, member};
}

}  // namespace qv
