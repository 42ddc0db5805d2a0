/*
 * Builds an SVGInspectionResult from SVG text: layers, text nodes, a colour usage table and size
 * fields. inspectSVG first scans every element for retype backup groups, collecting their ids and
 * the text ids they name in data-retype-for. Only after that does it run Inspector::walk from the
 * root, because hasBackup reads those two sets while texts are being recorded. The walk passes
 * inherited paint and font values down the tree and skips backup groups with their whole subtree.
 * The colour table is then ordered by use count, with ties broken by first appearance.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "base/svg/color_utils.h"
#include "base/svg/svg_edit.h"
#include "base/svg/svg_parse.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGEdit {

namespace {

// Under these elements, groups are not listed as layers, texts are not recorded and shape colours
// are not counted; walk passes the flag down to every descendant.
bool isDefinitionContainer(std::string_view name) { return name == "defs" || name == "clipPath" || name == "mask"; }

bool isPaintedShape(std::string_view name) {
    // The transparent std::less<> comparator lets count take the string_view directly, without
    // building a std::string.
    static const std::set<std::string, std::less<>> shapes = {"path",    "circle",   "rect", "polygon", "polyline",
                                                              "ellipse", "line",     "text", "use"};
    return shapes.count(name) > 0;
}

// Rounded to the nearest integer, ties to even; "0" where that has no answer.
std::string roundedSizeText(double value) {
    double rounded = std::nearbyint(value);
    // The bound keeps the int64 cast in range, since the int64 maximum is about 9.22e18. NaN and
    // infinities fail isfinite. For example, a viewBox width of 2.5 gives "2", and 1e20 gives "0".
    if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18) return "0";
    return std::to_string(static_cast<std::int64_t>(rounded));
}

// count grows once for each shape or stop that uses the hex. firstSeen is the zero-based order in
// which the hex first entered the table, used as the sort tie-break.
struct ColorUse {
    std::int64_t count = 0;
    std::int64_t firstSeen = 0;
};

// The state handed from a parent to its children: raw fill and stroke strings, and font family and
// weight taken from an attribute or from the style.
struct Inherited {
    std::optional<std::string> fill;
    std::optional<std::string> stroke;
    std::optional<std::string> fontFamily;
    std::optional<std::string> fontWeight;
};

// inspectSVG fills backupIds and retypedTexts before calling walk. layers, texts and colorTable
// are the outputs, and they are moved out afterwards.
class Inspector {
public:
    std::set<std::string> backupIds;
    std::set<std::string> retypedTexts;
    std::vector<SVGLayerInfo> layers;
    std::vector<SVGTextNodeInfo> texts;
    std::map<std::string, ColorUse> colorTable;

    void walk(const XMLElement& element, bool insideDefs, const Inherited& inherited) {
        if (isRetypeBackupGroup(element)) return;
        std::string name = XMLHelpers::localName(element);
        bool inDefs = insideDefs || isDefinitionContainer(name);

        auto styleMap = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
        Inherited own;
        // Font family and weight fall back to the parent's value, but font-size does not, so a
        // text reports only a font-size set on the text element itself.
        own.fontFamily = SVGPathGeometry::attributeOrStyle(element, "font-family", styleMap);
        if (!own.fontFamily) own.fontFamily = inherited.fontFamily;
        own.fontWeight = SVGPathGeometry::attributeOrStyle(element, "font-weight", styleMap);
        if (!own.fontWeight) own.fontWeight = inherited.fontWeight;
        auto fontSize = SVGPathGeometry::attributeOrStyle(element, "font-size", styleMap);

        if (name == "g" && !inDefs) addLayer(element);
        // addText receives own before its fill and stroke are assigned; it reads only the font
        // fields.
        if (name == "text" && !inDefs) addText(element, fontSize, own);

        // Unlike the fonts, paint is read only from the fill and stroke attributes, so a colour
        // given only inside style is neither inherited nor counted.
        own.fill = element.hasAttribute("fill") ? element.attribute("fill") : inherited.fill;
        own.stroke = element.hasAttribute("stroke") ? element.attribute("stroke") : inherited.stroke;
        // An inherited paint is counted again for every shape that receives it. For example, a
        // group with fill="#f00" around three paths adds 3 to that colour.
        if (!inDefs && isPaintedShape(name)) {
            recordColor(own.fill);
            recordColor(own.stroke);
        } else if (name == "stop") {
            recordColor(element.attribute("stop-color"));
        }
        for (const XMLElement& child : element.childElements()) walk(child, inDefs, own);
    }

private:
    std::set<std::string> listedLayers;

    // A group is listed once per id; groups without an id, with an empty id, or whose id was
    // already listed are skipped. elementCount is the allDescendants size minus one, floored at 1.
    // For example, a size of 4 gives 3, and a size of 1 still gives 1.
    void addLayer(const XMLElement& group) {
        auto id = group.attribute("id");
        if (!id || id->empty() || !listedLayers.insert(*id).second) return;
        SVGLayerInfo layer;
        layer.id = *id;
        layer.elementCount = std::max<std::int64_t>(
            static_cast<std::int64_t>(XMLHelpers::allDescendants(group).size()) - 1, 1);
        // A missing display attribute compares unequal to "none", so the layer counts as visible.
        // The comparison is case-sensitive.
        layer.visible = group.attribute("display") != "none";
        layer.sampleColor = sampleGroupColor(group);
        layers.push_back(std::move(layer));
    }

    void addText(const XMLElement& text, const std::optional<std::string>& fontSize, const Inherited& fonts) {
        SVGTextNodeInfo info;
        // The index is the position among recorded texts in pre-order document order. Texts inside
        // defs or backup groups take no index.
        info.index = static_cast<std::int64_t>(texts.size());
        info.id = text.attribute("id");
        info.x = text.attribute("x");
        info.y = text.attribute("y");
        info.content = std::string(strings::trim(textContent(text)));
        info.fontSize = fontSize;
        info.fontFamily = fonts.fontFamily;
        info.fontWeight = fonts.fontWeight;
        info.fontCandidates = parseRetypeFontCandidates(text.attribute("data-retype-fonts"));
        info.hasRetypeBackup = hasBackup(text);
        texts.push_back(std::move(info));
    }

    // There are three ways to find a backup: the text's data-retype-backup-id names a collected
    // backup group id; some backup's data-retype-for names this text's id; or an id of the form
    // "retype-text-7" has a matching backup group "retype-orig-7".
    bool hasBackup(const XMLElement& text) const {
        auto backupId = text.attribute("data-retype-backup-id");
        if (backupId && backupIds.count(*backupId)) return true;
        auto id = text.attribute("id");
        if (!id) return false;
        if (retypedTexts.count(*id)) return true;
        constexpr std::string_view prefix = "retype-text-";
        return id->starts_with(prefix) && backupIds.count("retype-orig-" + id->substr(prefix.size()));
    }

    void recordColor(const std::optional<std::string>& paint) {
        auto hex = ColorUtils::normalizeHex(paint);
        if (!hex) return;
        auto [entry, inserted] = colorTable.try_emplace(*hex);
        // Checked after insertion, so the first distinct colour gets 0, the second gets 1, and so
        // on.
        if (inserted) entry->second.firstSeen = static_cast<std::int64_t>(colorTable.size()) - 1;
        ++entry->second.count;
    }
};

std::string_view trimmed(std::string_view text) { return strings::trim(text); }

} // namespace

// Only g elements qualify, and the flag is compared case-insensitively, so "TRUE" also marks a
// backup group.
bool isRetypeBackupGroup(const XMLElement& element) {
    if (XMLHelpers::localName(element) != "g") return false;
    auto flag = element.attribute("data-retype-backup");
    return flag && strings::toLower(*flag) == "true";
}

// The group's own fill wins, then its own stroke. After that comes the first descendant in
// allDescendants order that has a fill, stroke or stop-color, checked in that order on each
// element; descendants inside defs are included. The result is nullopt if nothing normalizes.
std::optional<std::string> sampleGroupColor(const XMLElement& group) {
    if (auto hex = ColorUtils::normalizeHex(group.attribute("fill"))) return hex;
    if (auto hex = ColorUtils::normalizeHex(group.attribute("stroke"))) return hex;
    for (const XMLElement& element : XMLHelpers::allDescendants(group)) {
        for (const char* name : {"fill", "stroke", "stop-color"}) {
            if (auto hex = ColorUtils::normalizeHex(element.attribute(name))) return hex;
        }
    }
    return std::nullopt;
}

// Accepts a JSON array of strings or a comma-separated list. For example, ["Inter"," ","Roboto"]
// gives Inter and Roboto, and "Inter, Roboto" gives the same. Blank entries are dropped.
std::vector<std::string> parseRetypeFontCandidates(std::optional<std::string_view> raw) {
    std::vector<std::string> candidates;
    if (!raw) return candidates;
    std::string_view value = trimmed(*raw);
    if (value.empty()) return candidates;
    // With exceptions disabled, bad JSON yields a value that is not an array, so the input falls
    // through to the comma split.
    auto parsed = nlohmann::json::parse(value, nullptr, false);
    bool isStringArray = parsed.is_array() && std::all_of(parsed.begin(), parsed.end(),
                                                          [](const nlohmann::json& item) { return item.is_string(); });
    // An empty array passes all_of and returns no candidates. An array holding a non-string, such
    // as ["A", 1], is split on commas instead and yields ["A" and 1]. Array entries are kept
    // untrimmed, while comma pieces are trimmed.
    if (isStringArray) {
        for (const auto& item : parsed) {
            const auto& text = item.get_ref<const std::string&>();
            if (!trimmed(text).empty()) candidates.push_back(text);
        }
        return candidates;
    }
    for (std::string_view piece : strings::split(value, ",")) {
        std::string_view name = trimmed(piece);
        if (!name.empty()) candidates.emplace_back(name);
    }
    return candidates;
}

std::string textContent(const XMLElement& element) { return element.textContent(); }

SVGInspectionResult inspectSVG(std::string_view svg) {
    // Parse failures and a missing root surface as SVGRepairError from parseWithRoot.
    XMLDocument document = svgparse::parseWithRoot(svg);
    XMLElement root = document.root();
    ViewBox viewBox = ColorUtils::parseViewBox(root);

    Inspector inspector;
    // This list is not pruned, so elementCount also counts elements inside defs and backup groups,
    // and a backup group nested in another is still collected.
    std::vector<XMLElement> everything = XMLHelpers::allDescendants(root);
    for (const XMLElement& element : everything) {
        if (!isRetypeBackupGroup(element)) continue;
        if (auto id = element.attribute("id"); id && !id->empty()) inspector.backupIds.insert(*id);
        if (auto target = element.attribute("data-retype-for"); target && !target->empty()) {
            inspector.retypedTexts.insert(*target);
        }
    }
    inspector.walk(root, false, Inherited{});

    // The map yields hexes alphabetically. firstSeen is unique per entry, so the unstable sort
    // still gives one fixed order: count descending, then first appearance.
    std::vector<std::pair<std::string, ColorUse>> ordered(inspector.colorTable.begin(), inspector.colorTable.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.second.count != b.second.count) return a.second.count > b.second.count;
        return a.second.firstSeen < b.second.firstSeen;
    });

    SVGInspectionResult result;
    // A width attribute is copied verbatim, units included, for example "100mm". Only when the
    // attribute is absent is the rounded viewBox width used.
    result.width = root.hasAttribute("width") ? *root.attribute("width") : roundedSizeText(viewBox.width);
    result.height = root.hasAttribute("height") ? *root.attribute("height") : roundedSizeText(viewBox.height);
    result.viewBox = svgtext::formatFixed2(viewBox.minX) + " " + svgtext::formatFixed2(viewBox.minY) + " " +
                     svgtext::formatFixed2(viewBox.width) + " " + svgtext::formatFixed2(viewBox.height);
    // The length of the input text in bytes, not of any reserialized form.
    result.byteSize = static_cast<std::int64_t>(svg.size());
    result.elementCount = static_cast<std::int64_t>(everything.size());
    result.layers = std::move(inspector.layers);
    for (auto& [hex, use] : ordered) result.colors.push_back({hex, use.count});
    result.texts = std::move(inspector.texts);
    return result;
}

} // namespace qv::SVGEdit
