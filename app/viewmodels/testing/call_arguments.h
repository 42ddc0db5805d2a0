/*
 * Overload resolution picks each argument's text: plain overloads take the named types, two
 * constrained templates take any other number or enumeration, and the optional and vector
 * templates call back into the element's overload, so an optional id or a list of enumerations
 * needs no overload of its own.
 */
#pragma once
// How the recording view model writes down an operation's arguments: as the text a test compares
// with. Enumerations by their raw value, ids without braces, absent values as "none", lists
// joined with ",".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <QUuid>

#include <nlohmann/json.hpp>

#include "app/model/interface_enums.h"
#include "app/model/watch_recipe.h"
#include "app/services/brand_palette.h"
#include "engine/vec_bridge/normalized_rect.h"

namespace qv::app::testing {

inline std::string describeArgument(const std::string& text) {
    return text;
}
// Without this a string literal would match the bool overload, since a pointer-to-bool conversion
// beats the conversion to std::string, and would print "true".
inline std::string describeArgument(const char* text) {
    return text;
}
// Being no template, this wins over the arithmetic template for bool, so it reads "true", not "1".
inline std::string describeArgument(bool value) {
    return value ? "true" : "false";
}
inline std::string describeArgument(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toStdString();
}
inline std::string describeArgument(const std::filesystem::path& path) {
    return path.string();
}
inline std::string describeArgument(const BrandPalette& palette) {
    return palette.name;
}
inline std::string describeArgument(const WatchRecipe& recipe) {
    return nlohmann::json(recipe).dump();
}
inline std::string describeArgument(const NormalizedRect& rect) {
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
           std::to_string(rect.height);
}
// Buffers show only their size: three bytes read "3 bytes".
inline std::string describeArgument(const std::vector<std::uint8_t>& bytes) {
    return std::to_string(bytes.size()) + " bytes";
}

// The toast styles have no raw value of their own.
inline std::string describeArgument(ToastStyle style) {
    switch (style) {
        case ToastStyle::success:
            return "success";
        case ToastStyle::info:
            return "info";
        case ToastStyle::warning:
            return "warning";
    }
    // A value outside the three cases reads "info".
    return "info";
}

template <class T>
requires std::is_arithmetic_v<T> std::string describeArgument(T value) {
    // A double prints six decimals: 0.95 reads "0.950000".
    return std::to_string(value);
}

template <class E>
requires std::is_enum_v<E> std::string describeArgument(E value) {
    return rawValue(value);
}

template <class T>
std::string describeArgument(const std::optional<T>& value) {
    return value ? describeArgument(*value) : std::string("none");
}

template <class T>
std::string describeArgument(const std::vector<T>& values) {
    std::string text;
    // The comma goes before each later element: {1, 2, 3} reads "1,2,3"; an empty list reads "".
    for (const T& value : values) text += (text.empty() ? "" : ",") + describeArgument(value);
    return text;
}

}  // namespace qv::app::testing
