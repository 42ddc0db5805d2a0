#pragma once
// The fixed choices the studio offers (trace mode, canvas view, backdrop, tabs, history filter,
// code format) and its short notices. Every enumeration except ToastStyle has a string raw value
// that is also its id, a fixed case order that menus, pickers and tab bars follow, and English
// labels. The raw values travel to the canvas page and the code exporter, so they never change.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv::app {

enum class TraceMode { automatic, fast, accurate, facetor };
enum class CanvasDisplayMode { vector, split, diff, code };
enum class CanvasBackdrop { automatic, lightGrid, darkGrid, solidWhite, solidDark };
enum class InspectorTab { layers, colorsAndText, fabrication, exportTab };
enum class SettingsTab { models, batch, integrations };
enum class HistoryFilter { all, needsQA };
enum class CodeExportFormat { svg, svgMinified, reactTSX, vueSFC, swiftUI, swiftUIShape };
enum class ToastStyle { success, info, warning };

// One row of an enumeration's table. `label` and `symbol` are empty where the type has none.
template <class E>
struct EnumCase {
    E value;
    std::string_view rawValue;
    std::string_view label;
    std::string_view symbol;
};

// The table of each enumeration, in its case order.
template <class E>
struct EnumTable;

template <>
struct EnumTable<TraceMode> {
    static constexpr std::array<EnumCase<TraceMode>, 4> rows{{
        {TraceMode::automatic, "auto", "Auto", ""},
        {TraceMode::fast, "fast", "Fast", ""},
        {TraceMode::accurate, "accurate", "Accurate", ""},
        {TraceMode::facetor, "facetor", "Vurur Arizu", ""},
    }};
};

template <>
struct EnumTable<CanvasDisplayMode> {
    static constexpr std::array<EnumCase<CanvasDisplayMode>, 4> rows{{
        {CanvasDisplayMode::vector, "vector", "Vector", "square.on.circle"},
        {CanvasDisplayMode::split, "split", "Split", "rectangle.split.2x1"},
        {CanvasDisplayMode::diff, "diff", "4\u00d7 Diff", "square.on.square.intersection.dashed"},
        {CanvasDisplayMode::code, "code", "Code", "chevron.left.forwardslash.chevron.right"},
    }};
};

template <>
struct EnumTable<CanvasBackdrop> {
    static constexpr std::array<EnumCase<CanvasBackdrop>, 5> rows{{
        {CanvasBackdrop::automatic, "auto", "Auto", ""},
        {CanvasBackdrop::lightGrid, "lightGrid", "Light Grid", ""},
        {CanvasBackdrop::darkGrid, "darkGrid", "Dark Grid", ""},
        {CanvasBackdrop::solidWhite, "solidWhite", "White", ""},
        {CanvasBackdrop::solidDark, "solidDark", "Obsidian", ""},
    }};
};

template <>
struct EnumTable<InspectorTab> {
    static constexpr std::array<EnumCase<InspectorTab>, 4> rows{{
        {InspectorTab::layers, "layers", "Layers", ""},
        {InspectorTab::colorsAndText, "colorsAndText", "Color & Text", ""},
        {InspectorTab::fabrication, "fabrication", "Cut", ""},
        {InspectorTab::exportTab, "export", "Export", ""},
    }};
};

template <>
struct EnumTable<SettingsTab> {
    static constexpr std::array<EnumCase<SettingsTab>, 3> rows{{
        {SettingsTab::models, "models", "Models", "cpu"},
        {SettingsTab::batch, "batch", "Batch & QA", "folder.badge.gearshape"},
        {SettingsTab::integrations, "integrations", "Integrations", "puzzlepiece.extension"},
    }};
};

// The filter has no label of its own: its raw value is the text shown.
template <>
struct EnumTable<HistoryFilter> {
    static constexpr std::array<EnumCase<HistoryFilter>, 2> rows{{
        {HistoryFilter::all, "All", "All", ""},
        {HistoryFilter::needsQA, "Needs QA", "Needs QA", ""},
    }};
};

template <>
struct EnumTable<CodeExportFormat> {
    static constexpr std::array<EnumCase<CodeExportFormat>, 6> rows{{
        {CodeExportFormat::svg, "svg", "SVG", ""},
        {CodeExportFormat::svgMinified, "svg_minified", "Min SVG", ""},
        {CodeExportFormat::reactTSX, "react_tsx", "React TSX", ""},
        {CodeExportFormat::vueSFC, "vue_sfc", "Vue SFC", ""},
        {CodeExportFormat::swiftUI, "swiftui", "SwiftUI", ""},
        {CodeExportFormat::swiftUIShape, "swiftui_shape", "SwiftUI Shape", ""},
    }};
};

template <class E>
const EnumCase<E>& enumCase(E value) {
    for (const auto& row : EnumTable<E>::rows)
        if (row.value == value)
            return row;
    return EnumTable<E>::rows.front();  // unreachable: every case has a row
}

template <class E>
std::string rawValue(E value) {
    return std::string(enumCase(value).rawValue);
}

// The identity in lists and pickers is the raw value.
template <class E>
std::string id(E value) {
    return rawValue(value);
}

template <class E>
std::string label(E value) {
    return std::string(enumCase(value).label);
}

template <class E>
std::string symbol(E value) {
    return std::string(enumCase(value).symbol);
}

// Exact, case-sensitive match; any other text gives no value.
template <class E>
std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& row : EnumTable<E>::rows)
        if (row.rawValue == text)
            return row.value;
    return std::nullopt;
}

template <class E>
std::vector<E> allCases() {
    std::vector<E> cases;
    for (const auto& row : EnumTable<E>::rows) cases.push_back(row.value);
    return cases;
}

// The case after `value` in case order, wrapping from the last to the first.
template <class E>
E nextCase(E value) {
    const auto& rows = EnumTable<E>::rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].value == value)
            return rows[(i + 1) % rows.size()].value;
    return rows.front().value;
}

// TraceMode is written as its raw value; any other string fails the enclosing decode.
void to_json(nlohmann::json& json, TraceMode mode);
void from_json(const nlohmann::json& json, TraceMode& mode);

struct ToastNotice {
    std::string message;
    ToastStyle style = ToastStyle::info;
    std::optional<std::string> actionLabel;

    friend bool operator==(const ToastNotice&, const ToastNotice&) = default;
};

}  // namespace qv::app
