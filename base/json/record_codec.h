#pragma once
// Reading and writing records through their key tables (record_table.h), with the one strict
// reader and its writer. A record's to_json and from_json are one line each:
//   void to_json(nlohmann::json& json, const PresetInfo& info) { RecordJSON::write(json, info); }
//   void from_json(const nlohmann::json& json, PresetInfo& info) {
//       RecordJSON::read(json, info, recordDecoding());
//   }
// Reading fills a fresh record and assigns it whole, so a record that fails to read is left as it
// was. Only the JSON library's declarations are needed, unless a custom row's codec needs more.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/record_reader.h"
#include "base/json/record_table.h"
#include "base/json/record_writer.h"

namespace qv::RecordJSON {

template <class T>
concept Tabled = requires {
    RecordTable<T>::members;
};

template <class T>
concept RawValued = std::is_enum_v<T> && requires {
    RawValues<T>::noun;
};

namespace detail {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// The kinds the reader and the writer take as they are.
template <class T>
concept ValueKind =
    std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double> || std::is_same_v<T, float> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, std::vector<std::string>> ||
    std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<std::int64_t>> ||
    std::is_same_v<T, std::array<std::int64_t, 4>> || std::is_same_v<T, std::map<std::string, std::int64_t>>;

// Lists and objects of values that are not value kinds themselves: records and values with
// codecs of their own.
template <class T>
inline constexpr bool isList = false;
template <class T>
inline constexpr bool isList<std::vector<T>> = true;
template <class T>
inline constexpr bool isList<std::set<T>> = true;
template <class T>
inline constexpr bool isObject = false;
template <class T>
inline constexpr bool isObject<std::map<std::string, T>> = true;

template <class Record>
constexpr NonFinite nonFiniteOf() {
    if constexpr (requires { RecordTable<Record>::nonFinite; })
        return RecordTable<Record>::nonFinite;
    else
        return NonFinite::kept;
}

template <class Row>
inline constexpr bool isRequiredRow = false;
template <class Record, class Value>
inline constexpr bool isRequiredRow<Field<Record, Value>> = !isOptional<Value>;
template <class Record, class Value, class Codec>
inline constexpr bool isRequiredRow<CustomField<Record, Value, Codec>> = true;

// The key of the record's first row when that row is required; some families name it when the
// record is not an object.
template <class Record>
constexpr const char* firstRequiredKey() {
    const auto& first = std::get<0>(RecordTable<Record>::members);
    if constexpr (isRequiredRow<std::remove_cvref_t<decltype(first)>>)
        return first.key;
    else
        return nullptr;
}

// ---- writing

template <class Json, class Record>
void writeMembers(RecordWriter<Json>& writer, const Record& record);

template <class Json, class T>
void writeElement(Json& slot, const T& value) {
    if constexpr (Tabled<T>) {
        RecordWriter<Json> writer(slot, RecordTable<T>::name, nonFiniteOf<T>());
        writeMembers(writer, value);
    } else {
        to_json(slot, value);
    }
}

template <class Json, class T>
void writeValue(RecordWriter<Json>& writer, const char* key, const T& value) {
    if constexpr (isOptional<T>) {
        if (value)
            writeValue(writer, key, *value);
    } else if constexpr (Tabled<T>) {
        writeElement(writer.slot(key), value);
    } else if constexpr (RawValued<T>) {
        writer.put(key, std::string(RawValues<T>::rawValue(value)));
    } else if constexpr (ValueKind<T>) {
        writer.put(key, value);
    } else if constexpr (isList<T>) {
        Json& list = writer.list(key);
        for (const auto& element : value) writeElement(JSONValues::append(list), element);
    } else if constexpr (isObject<T>) {
        Json& object = writer.object(key);
        for (const auto& [name, element] : value) writeElement(JSONValues::memberOf(object, name), element);
    } else {
        to_json(writer.slot(key), value);
    }
}

template <class Json, class Record, class Value>
void writeRow(RecordWriter<Json>& writer, const Record& record, const Field<Record, Value>& row) {
    writeValue(writer, row.key, record.*row.member);
}

template <class Json, class Record, class Value, class Default>
void writeRow(RecordWriter<Json>& writer, const Record& record,
              const DefaultedField<Record, Value, Default>& row) {
    writeValue(writer, row.key, record.*row.member);
}

template <class Json, class Record, class Part>
void writeRow(RecordWriter<Json>& writer, const Record& record, const EmbeddedField<Record, Part>& row) {
    writeMembers(writer, record.*row.member);
}

template <class Json, class Record, class Value, class Codec>
void writeRow(RecordWriter<Json>& writer, const Record& record,
              const CustomField<Record, Value, Codec>& row) {
    Codec::write(writer.slot(row.key), record.*row.member);
}

template <class Json, class Record>
void writeMembers(RecordWriter<Json>& writer, const Record& record) {
    std::apply([&](const auto&... row) { (writeRow(writer, record, row), ...); },
               RecordTable<Record>::members);
}

// ---- reading

template <class Family, class Json, class Record>
void readMembers(const RecordReader<Json>& reader, Record& record);

// A record inside another: read by this family's reader where the family descends into nested
// records, else handed to the record's own from_json.
template <class Family, class Json, class T, class Descend>
void readInner(const Json& value, T& out, Descend descend) {
    if constexpr (Tabled<T> && Family::readsNestedRecords)
        readMembers<Family>(descend(RecordTable<T>::name, firstRequiredKey<T>()), out);
    else
        from_json(value, out);
}

template <class Family, class Json, class T>
void readValue(const RecordReader<Json>& reader, const char* key, T& out, NonFinite nonFinite) {
    if constexpr (isOptional<T>) {
        if (reader.has(key)) {
            typename T::value_type value{};
            readValue<Family>(reader, key, value, nonFinite);
            out = std::move(value);
        } else {
            out.reset();
        }
    } else if constexpr (Tabled<T>) {
        readInner<Family>(reader.member(key), out, [&](auto record, const char* firstKey) {
            return reader.nested(key, record, firstKey);
        });
    } else if constexpr (RawValued<T>) {
        std::string raw;
        reader.read(key, raw);
        const std::optional<T> value = RawValues<T>::fromRaw(raw);
        if (!value)
            reader.unknownValue(key, RawValues<T>::noun, raw);
        out = *value;
    } else if constexpr (std::is_same_v<T, double>) {
        if (nonFinite == NonFinite::writtenAsNull)
            out = reader.numberOrNaN(key);
        else
            reader.read(key, out);
    } else if constexpr (ValueKind<T>) {
        reader.read(key, out);
    } else if constexpr (isList<T>) {
        const Json& list = reader.list(key);
        T values;
        for (std::size_t index = 0; index < JSONValues::size(list); ++index) {
            const Json& element = JSONValues::at(list, index);
            typename T::value_type value{};
            readInner<Family>(element, value, [&](auto record, const char* firstKey) {
                return reader.element(element, key, index, record, firstKey);
            });
            values.insert(values.end(), std::move(value));
        }
        out = std::move(values);
    } else if constexpr (isObject<T>) {
        T values;
        for (const auto& member : JSONValues::members(reader.object(key))) {
            // Named apart from the pair: a lambda may not capture a structured binding before
            // clang 16.
            const std::string& name = member.first;
            const auto* element = member.second;
            typename T::mapped_type value{};
            readInner<Family>(*element, value, [&](auto record, const char* firstKey) {
                return reader.entry(*element, key, name, record, firstKey);
            });
            values.emplace(name, std::move(value));
        }
        out = std::move(values);
    } else {
        from_json(reader.member(key), out);
    }
}

template <class Family, class Json, class Record, class Value>
void readRow(const RecordReader<Json>& reader, Record& record, const Field<Record, Value>& row) {
    readValue<Family>(reader, row.key, record.*row.member, nonFiniteOf<Record>());
}

template <class Family, class Json, class Record, class Value, class Default>
void readRow(const RecordReader<Json>& reader, Record& record,
             const DefaultedField<Record, Value, Default>& row) {
    if (reader.has(row.key))
        readValue<Family>(reader, row.key, record.*row.member, nonFiniteOf<Record>());
    else if constexpr (!std::is_same_v<Default, std::nullptr_t>)
        record.*row.member = row.defaultOf(record);
}

template <class Family, class Json, class Record, class Part>
void readRow(const RecordReader<Json>& reader, Record& record, const EmbeddedField<Record, Part>& row) {
    readMembers<Family>(reader, record.*row.member);
}

template <class Family, class Json, class Record, class Value, class Codec>
void readRow(const RecordReader<Json>& reader, Record& record, const CustomField<Record, Value, Codec>& row) {
    Codec::read(reader.member(row.key), record.*row.member);
}

template <class Family, class Json, class Record>
void readMembers(const RecordReader<Json>& reader, Record& record) {
    std::apply([&](const auto&... row) { (readRow<Family>(reader, record, row), ...); },
               RecordTable<Record>::members);
}

}  // namespace detail

template <class Record, class Json>
void write(Json& json, const Record& record) {
    RecordWriter<Json> writer(json, RecordTable<Record>::name, detail::nonFiniteOf<Record>());
    detail::writeMembers(writer, record);
}

// `place` gives where the record sits when it is not the document's top (the families that name
// paths use it); its record name defaults to the table's.
template <class Record, class Json, class Family>
void read(const Json& json, Record& record, const Family& family, RecordPlace place = {}) {
    if (place.record.empty())
        place.record = RecordTable<Record>::name;
    const RecordReader<Json> reader(json, family, std::move(place), detail::firstRequiredKey<Record>());
    Record fresh{};
    detail::readMembers<Family>(reader, fresh);
    record = std::move(fresh);
}

template <class Record, class Json, class Family>
Record decode(const Json& json, const Family& family, RecordPlace place = {}) {
    Record record{};
    read(json, record, family, std::move(place));
    return record;
}

// An enumeration with RawValues written as its raw text alone, outside any record. These two need
// the JSON library's definitions where they are used.
template <class Json, class Enumeration>
void writeRawValue(Json& json, Enumeration value) {
    json = std::string(RawValues<Enumeration>::rawValue(value));
}

template <class Enumeration, class Json>
Enumeration readRawValue(const Json& json, const RecordFamily& family) {
    if (!json.is_string())
        family.wrongType(RecordPlace{}, "", RecordExpectation::text, json.type_name());
    const auto raw = json.template get<std::string>();
    const std::optional<Enumeration> value = RawValues<Enumeration>::fromRaw(raw);
    if (!value)
        family.unknownValue(RecordPlace{}, "", RawValues<Enumeration>::noun, raw);
    return *value;
}

}  // namespace qv::RecordJSON
