/*
 * Pins each interface enum's case order, raw values and labels, which the code treats as a
 * contract. It also pins exact raw-value lookup, the backdrop cycle and TraceMode's JSON form. The
 * two helpers build lists in allCases order, so a reordered case fails the comparisons even if
 * every string is unchanged.
 */
#include "app/model/interface_enums.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv::app {
namespace {

template <class E>
std::vector<std::string> rawValues() {
    std::vector<std::string> out;
    // The list follows allCases order, so reordering cases changes the result.
    for (const auto value : allCases<E>()) out.push_back(rawValue(value));
    return out;
}

template <class E>
std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto value : allCases<E>()) out.push_back(label(value));
    return out;
}

using Words = std::vector<std::string>;

TEST(InterfaceEnums, CaseOrderRawValuesAndLabelsAreTheContract) {
    EXPECT_EQ(rawValues<TraceMode>(), (Words{"auto", "fast", "accurate", "facetor"}));
    // Labels can differ from raw values: facetor's label has nothing in common with its raw value.
    EXPECT_EQ(labels<TraceMode>(), (Words{"Auto", "Fast", "Accurate", "Vurur Arizu"}));
    EXPECT_EQ(rawValues<CanvasDisplayMode>(), (Words{"vector", "split", "diff", "code"}));
    EXPECT_EQ(rawValues<CanvasBackdrop>(), (Words{"auto", "lightGrid", "darkGrid", "solidWhite", "solidDark"}));
    EXPECT_EQ(labels<CanvasBackdrop>(), (Words{"Auto", "Light Grid", "Dark Grid", "White", "Obsidian"}));
    EXPECT_EQ(rawValues<InspectorTab>(), (Words{"layers", "colorsAndText", "fabrication", "export"}));
    EXPECT_EQ(labels<InspectorTab>(), (Words{"Layers", "Color & Text", "Cut", "Export"}));
    EXPECT_EQ(rawValues<SettingsTab>(), (Words{"models", "batch", "integrations"}));
    EXPECT_EQ(labels<SettingsTab>(), (Words{"Models", "Batch & QA", "Integrations"}));
    // HistoryFilter's raw values are display text with a capital and a space, not the case names.
    EXPECT_EQ(rawValues<HistoryFilter>(), (Words{"All", "Needs QA"}));
    EXPECT_EQ(rawValues<CodeExportFormat>(),
              (Words{"svg", "svg_minified", "react_tsx", "vue_sfc", "swiftui", "swiftui_shape"}));
    EXPECT_EQ(labels<CodeExportFormat>(), (Words{"SVG", "Min SVG", "React TSX", "Vue SFC", "SwiftUI", "SwiftUI Shape"}));
}

TEST(InterfaceEnums, DiffLabelUsesTheMultiplicationSign) {
    const auto text = label(CanvasDisplayMode::diff);
    // The label holds the two UTF-8 bytes of the multiplication sign, so it is 8 bytes: "4", two
    // bytes for the sign, then " Diff".
    EXPECT_EQ(text, "4\xc3\x97 Diff");
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(symbol(CanvasDisplayMode::split), "rectangle.split.2x1");
    EXPECT_EQ(symbol(SettingsTab::batch), "folder.badge.gearshape");
}

TEST(InterfaceEnums, RawValueLookupIsExactAndCaseSensitive) {
    EXPECT_EQ(fromRawValue<TraceMode>("facetor"), TraceMode::facetor);
    // Lookup is case-sensitive: "Auto" does not match the raw value "auto".
    EXPECT_EQ(fromRawValue<TraceMode>("Auto"), std::nullopt);
    EXPECT_EQ(fromRawValue<HistoryFilter>("needsQA"), std::nullopt);
    // HistoryFilter is found by its raw value "Needs QA", not by its case name.
    EXPECT_EQ(fromRawValue<HistoryFilter>("Needs QA"), HistoryFilter::needsQA);
    EXPECT_EQ(fromRawValue<CanvasBackdrop>("light_grid"), std::nullopt);
    EXPECT_EQ(fromRawValue<CodeExportFormat>("svgMinified"), std::nullopt);
    // id() gives the raw value.
    EXPECT_EQ(id(CodeExportFormat::swiftUIShape), "swiftui_shape");
}

TEST(InterfaceEnums, NextBackdropWrapsToAuto) {
    EXPECT_EQ(nextCase(CanvasBackdrop::darkGrid), CanvasBackdrop::solidWhite);
    // The last case wraps around to the first.
    EXPECT_EQ(nextCase(CanvasBackdrop::solidDark), CanvasBackdrop::automatic);
}

TEST(InterfaceEnums, TraceModeJsonIsItsRawValueAndRejectsOthers) {
    EXPECT_EQ(nlohmann::json(TraceMode::automatic), "auto");
    EXPECT_EQ(nlohmann::json("accurate").get<TraceMode>(), TraceMode::accurate);
    // Only the exact lower-case raw string decodes. A differently cased string and a number both
    // throw RecordDecodingError.
    EXPECT_THROW(nlohmann::json("Accurate").get<TraceMode>(), RecordDecodingError);
    EXPECT_THROW(nlohmann::json(1).get<TraceMode>(), RecordDecodingError);
}

TEST(ToastNotice, ActionLabelTakesPartInEquality) {
    const ToastNotice plain{"Saved", ToastStyle::success, std::nullopt};
    EXPECT_EQ(plain, (ToastNotice{"Saved", ToastStyle::success, std::nullopt}));
    // The optional action label takes part in equality, just as the message and style do.
    EXPECT_NE(plain, (ToastNotice{"Saved", ToastStyle::success, "Undo"}));
    EXPECT_NE(plain, (ToastNotice{"Saved", ToastStyle::info, std::nullopt}));
}

}  // namespace
}  // namespace qv::app
