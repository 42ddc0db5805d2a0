/*
 * Reads one JSON object member by member, checking each value's kind and passing every fault to a
 * RecordFamily, which throws that family's error. The constructor refuses anything but an object.
 * required() then finds a key and asks the family about absence and null, and the typed read
 * overloads check and convert the value. nested, element and entry make child readers whose
 * RecordPlace extends the path, so faults deep in a document name where they are. The templates
 * are built for nlohmann::json and ordered_json, and JSONValues gives list and member access for
 * both.
 */
#include "base/json/record_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace qv {

template <class Json>
RecordReader<Json>::RecordReader(const Json& json, const RecordFamily& family, RecordPlace place,
                                 const char* firstKey)
    : json_(json), family_(family), place_(std::move(place)) {
    // Checking here lets every later lookup assume an object; notAnObject never returns, so no
    // reader exists over any other kind of value.
    if (!json_.is_object())
        family_.notAnObject(place_, firstKey, json_.type_name());
}

template <class Json>
const Json* RecordReader<Json>::find(const char* key) const {
    const auto found = json_.find(key);
    return found == json_.end() ? nullptr : &*found;
}

template <class Json>
bool RecordReader<Json>::has(const char* key) const {
    const Json* value = find(key);
    // True only for a present, non-null value, so optional members treat an explicit null as
    // absent.
    return value && !value->is_null();
}

template <class Json>
const Json& RecordReader<Json>::required(const char* key, RecordExpectation expected) const {
    const Json* value = find(key);
    if (!value)
        family_.missing(place_, key, expected);
    // When nullMember returns, the null is handed back and the caller's kind check judges it; the
    // decoding family throws here instead, and the JSON family reports the null as missing.
    if (value->is_null())
        family_.nullMember(place_, key);
    return *value;
}

template <class Json>
void RecordReader<Json>::wrong(const Json& value, const char* key, const std::string* element,
                               RecordExpectation expected) const {
    // An element string, even an empty one, marks a list element or map entry; wrongElement never
    // returns, so wrongType is reached only for a member's own value.
    if (element)
        family_.wrongElement(place_, key, *element, expected, value.type_name());
    family_.wrongType(place_, key, expected, value.type_name());
}

template <class Json>
std::int64_t RecordReader<Json>::integerOf(const Json& value, const char* key,
                                           const std::string* element) const {
    const IntegerRule rule = family_.integers();
    // The library converts what it can, cutting off a fraction (12.7 gives 12), and throws its own
    // error for the rest.
    if (rule == IntegerRule::libraryConversion) {
        return value.template get<std::int64_t>();
    } else if (rule == IntegerRule::integerTokensOnly) {
        if (value.is_number_integer())
            return value.template get<std::int64_t>();
    } else if (value.is_number_unsigned()) {
        if (value.template get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return value.template get<std::int64_t>();
    } else if (value.is_number_integer()) {
        return value.template get<std::int64_t>();
    } else if (value.is_number_float()) {
        // A whole number written with a fraction ("12.0") is still that number.
        const double number = value.template get<double>();
        // The upper bound is exclusive because 2^63 is one past the int64 maximum, while -2^63
        // itself fits. Under wholeBelow2To62, 4611686018427387904.0 fails, but the token
        // 4611686018427387904 passes through the unsigned branch above.
        const bool within = rule == IntegerRule::wholeWithin64Bits ? number >= -0x1p63 && number < 0x1p63
                                                                   : std::fabs(number) < 0x1p62;
        if (std::trunc(number) == number && within)
            return std::int64_t(number);
    }
    // Every rejected case ends here, including null, strings, fractions such as 12.5, and
    // out-of-range values.
    wrong(value, key, element, RecordExpectation::integer);
}

template <class Json>
double RecordReader<Json>::numberOf(const Json& value, const char* key, const std::string* element) const {
    // Under library conversion every value goes to get<double>, so the library's own exception
    // refuses what it cannot convert.
    if (value.is_number() || family_.integers() == IntegerRule::libraryConversion)
        return value.template get<double>();
    wrong(value, key, element, RecordExpectation::number);
}

template <class Json>
std::string RecordReader<Json>::textOf(const Json& value, const char* key, const std::string* element) const {
    if (!value.is_string())
        wrong(value, key, element, RecordExpectation::text);
    return value.template get<std::string>();
}

template <class Json>
void RecordReader<Json>::read(const char* key, bool& out) const {
    const Json& value = required(key, RecordExpectation::boolean);
    if (!value.is_boolean())
        wrong(value, key, nullptr, RecordExpectation::boolean);
    out = value.template get<bool>();
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::int64_t& out) const {
    out = integerOf(required(key, RecordExpectation::integer), key, nullptr);
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::int32_t& out) const {
    const Json& value = required(key, RecordExpectation::integer);
    if (family_.integers() == IntegerRule::libraryConversion) {
        out = value.template get<std::int32_t>();
        return;
    }
    // The other rules read a full 64-bit value and refuse one that does not fit, such as
    // 3000000000.
    const std::int64_t wide = integerOf(value, key, nullptr);
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
        wrong(value, key, nullptr, RecordExpectation::integer);
    out = std::int32_t(wide);
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::uint64_t& out) const {
    const Json& value = required(key, RecordExpectation::integer);
    if (family_.integers() == IntegerRule::libraryConversion) {
        out = value.template get<std::uint64_t>();
        return;
    }
    // An unsigned token is taken as it is, so values up to 18446744073709551615 pass, where
    // integerOf would refuse them; any other value is read signed and must not be negative, so -1
    // fails and 12.0 gives 12.
    if (value.is_number_unsigned()) {
        out = value.template get<std::uint64_t>();
        return;
    }
    const std::int64_t signedValue = integerOf(value, key, nullptr);
    if (signedValue < 0)
        wrong(value, key, nullptr, RecordExpectation::integer);
    out = std::uint64_t(signedValue);
}

template <class Json>
void RecordReader<Json>::read(const char* key, double& out) const {
    out = numberOf(required(key, RecordExpectation::number), key, nullptr);
}

template <class Json>
void RecordReader<Json>::read(const char* key, float& out) const {
    out = float(numberOf(required(key, RecordExpectation::number), key, nullptr));
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::string& out) const {
    out = textOf(required(key, RecordExpectation::text), key, nullptr);
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::vector<std::string>& out) const {
    const Json& value = required(key, RecordExpectation::texts);
    if (!value.is_array())
        wrong(value, key, nullptr, RecordExpectation::texts);
    // The empty name marks each fault as a list element rather than as the member itself.
    const std::string element;
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const Json& item : value) texts.push_back(textOf(item, key, &element));
    // Filling a local and moving it at the end leaves out unchanged when any element throws; an
    // empty array yields an empty vector.
    out = std::move(texts);
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::vector<double>& out) const {
    const Json& value = required(key, RecordExpectation::numbers);
    if (!value.is_array())
        wrong(value, key, nullptr, RecordExpectation::numbers);
    const std::string element;
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (const Json& item : value) numbers.push_back(numberOf(item, key, &element));
    out = std::move(numbers);
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::vector<std::int64_t>& out) const {
    const Json& value = required(key, RecordExpectation::integers);
    if (!value.is_array())
        wrong(value, key, nullptr, RecordExpectation::integers);
    const std::string element;
    std::vector<std::int64_t> integers;
    integers.reserve(value.size());
    for (const Json& item : value) integers.push_back(integerOf(item, key, &element));
    out = std::move(integers);
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::array<std::int64_t, 4>& out) const {
    if (family_.integers() == IntegerRule::libraryConversion) {
        out = required(key, RecordExpectation::integers).template get<std::array<std::int64_t, 4>>();
        return;
    }
    std::vector<std::int64_t> integers;
    read(key, integers);
    // The length must be exactly four, so [1,2,3] is refused as a wrong list of integers; find
    // cannot be null here because read has just found the key.
    if (integers.size() != out.size())
        wrong(*find(key), key, nullptr, RecordExpectation::integers);
    std::copy(integers.begin(), integers.end(), out.begin());
}

template <class Json>
void RecordReader<Json>::read(const char* key, std::map<std::string, std::int64_t>& out) const {
    std::map<std::string, std::int64_t> integers;
    // Each entry's name serves as the element, so a bad value is named by its key; out is assigned
    // only after every entry passes.
    for (const auto& [name, item] : object(key).items()) integers[name] = integerOf(item, key, &name);
    out = std::move(integers);
}

template <class Json>
double RecordReader<Json>::numberOrNaN(const char* key) const {
    const Json* value = find(key);
    if (!value)
        family_.missing(place_, key, RecordExpectation::numberOrNull);
    // Null reads as a quiet NaN in every family, because nullMember is never asked; only an absent
    // key is a fault.
    if (value->is_null())
        return std::numeric_limits<double>::quiet_NaN();
    return numberOf(*value, key, nullptr);
}

template <class Json>
const Json& RecordReader<Json>::member(const char* key) const {
    // Only presence and null are checked here; whether the value is an object is left to the
    // reader built over it.
    return required(key, RecordExpectation::object);
}

template <class Json>
const Json& RecordReader<Json>::list(const char* key) const {
    const Json& value = required(key, RecordExpectation::list);
    if (!value.is_array())
        wrong(value, key, nullptr, RecordExpectation::list);
    return value;
}

template <class Json>
const Json& RecordReader<Json>::object(const char* key) const {
    const Json& value = required(key, RecordExpectation::object);
    if (!value.is_object())
        wrong(value, key, nullptr, RecordExpectation::object);
    return value;
}

template <class Json>
std::string RecordReader<Json>::memberPath(const char* key) const {
    return place_.path.empty() ? std::string(key) : place_.path + "." + key;
}

template <class Json>
RecordReader<Json> RecordReader<Json>::nested(const char* key, std::string_view record,
                                              const char* firstKey) const {
    // The child's path extends this one, so vision_config at the top becomes "vision_config", and
    // parentKey records the member; a non-object member fails in the child's constructor.
    return RecordReader(member(key), family_, RecordPlace{record, memberPath(key), key}, firstKey);
}

template <class Json>
RecordReader<Json> RecordReader<Json>::element(const Json& value, const char* key, std::size_t index,
                                               std::string_view record, const char* firstKey) const {
    // An element gets an indexed path such as models[0] and no parentKey.
    return RecordReader(value, family_,
                        RecordPlace{record, memberPath(key) + "[" + std::to_string(index) + "]"}, firstKey);
}

template <class Json>
RecordReader<Json> RecordReader<Json>::entry(const Json& value, const char* key, const std::string& name,
                                             std::string_view record, const char* firstKey) const {
    return RecordReader(value, family_, RecordPlace{record, memberPath(key) + "." + name}, firstKey);
}

template <class Json>
void RecordReader<Json>::unknownValue(const char* key, std::string_view noun, const std::string& raw) const {
    family_.unknownValue(place_, key, noun, raw);
}

// The template bodies live in this file, so these two Json types are the ones the reader can be
// used with.
template class RecordReader<nlohmann::json>;
template class RecordReader<nlohmann::ordered_json>;

namespace JSONValues {
namespace {

template <class Json>
std::vector<std::pair<std::string, const Json*>> membersOf(const Json& object) {
    std::vector<std::pair<std::string, const Json*>> out;
    out.reserve(object.size());
    // The pointers refer into object, so they stay valid only while object lives and is not
    // changed.
    for (const auto& [name, value] : object.items()) out.emplace_back(name, &value);
    return out;
}

}  // namespace

std::size_t size(const nlohmann::json& list) {
    return list.size();
}
std::size_t size(const nlohmann::ordered_json& list) {
    return list.size();
}
const nlohmann::json& at(const nlohmann::json& list, std::size_t index) {
    // operator[] on a const value makes no bounds check, so index must be below size(list).
    return list[index];
}
const nlohmann::ordered_json& at(const nlohmann::ordered_json& list, std::size_t index) {
    return list[index];
}
std::vector<std::pair<std::string, const nlohmann::json*>> members(const nlohmann::json& object) {
    return membersOf(object);
}
std::vector<std::pair<std::string, const nlohmann::ordered_json*>> members(
    const nlohmann::ordered_json& object) {
    return membersOf(object);
}

}  // namespace JSONValues
}  // namespace qv
