/*
 * Applies user edits to one SVG document in a fixed order. The steps are: parse; strip the
 * background or ensure a white one; normalise colour overrides; index retype backup groups. Next,
 * one recursive walk hides layers, recolours paints and collects text elements. Then each
 * collected text gets its revert, text, font-family and font-weight edits. Last, the root is
 * serialised and an optional palette transform runs. Text indices follow the walk's collection
 * order, so they count only texts outside definition containers and backup groups.
 */
#include <map>

#include "base/svg/color_utils.h"
#include "base/svg/postprocess_background.h"
#include "base/svg/svg_edit.h"
#include "base/svg/svg_parse.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGEdit {

namespace {

bool isDefinitionContainer(std::string_view name) { return name == "defs" || name == "clipPath" || name == "mask"; }

// Does nothing when a root-level "g" already has id "background" or "bg" in any case. Otherwise it
// inserts a group holding a white rect that covers the view box.
void ensureWhiteBackground(XMLElement& root, const ViewBox& viewBox) {
    auto children = root.childElements();
    for (const XMLElement& child : children) {
        if (XMLHelpers::localName(child) != "g") continue;
        std::string id = strings::toLower(child.attribute("id").value_or(""));
        if (id == "background" || id == "bg") return;
    }
    // Set to the first child that is not defs, title, desc or metadata; left empty when every
    // child is one of those.
    XMLNode before;
    for (const XMLElement& child : children) {
        std::string name = XMLHelpers::localName(child);
        if (name != "defs" && name != "title" && name != "desc" && name != "metadata") {
            before = child;
            break;
        }
    }
    XMLElement group = root.insertElementBefore("g", before);
    group.setAttribute("id", "background");
    XMLElement rect = group.appendElement("rect");
    rect.setAttribute("x", svgtext::formatFixed2(viewBox.minX));
    rect.setAttribute("y", svgtext::formatFixed2(viewBox.minY));
    rect.setAttribute("width", svgtext::formatFixed2(viewBox.width));
    rect.setAttribute("height", svgtext::formatFixed2(viewBox.height));
    rect.setAttribute("fill", "#ffffff");
}

class EditWalk {
public:
    // Holds references to the caller's layer set and override map, so both must outlive the walk.
    EditWalk(const std::set<std::string>& hiddenLayers, const std::map<std::string, std::string>& overrides)
        : hiddenLayers_(hiddenLayers), overrides_(overrides) {}

    // Text elements in the order the walk reaches them; these positions are the indices that edits
    // refer to.
    std::vector<XMLElement> texts;

    void walk(XMLElement element, bool insideDefs) {
        // A backup group is skipped with its whole subtree, so its texts are neither collected nor
        // recoloured.
        if (isRetypeBackupGroup(element)) return;
        std::string name = XMLHelpers::localName(element);
        // The flag is inherited, so anything under defs, clipPath or mask is kept out of layers
        // and texts, though its paints are still recoloured.
        bool inDefs = insideDefs || isDefinitionContainer(name);
        if (name == "g" && !inDefs) {
            auto id = element.attribute("id");
            if (id && !id->empty()) {
                // Listed layers are hidden. An unlisted layer that carries display="none" is shown
                // again, so the set names exactly the hidden layers.
                if (hiddenLayers_.count(*id)) {
                    XMLHelpers::setAttribute(element, "display", "none");
                } else if (element.attribute("display") == "none") {
                    element.removeAttribute("display");
                }
            }
        }
        if (name == "text" && !inDefs) texts.push_back(element);
        if (!overrides_.empty()) {
            for (const char* paint : {"fill", "stroke", "stop-color"}) {
                // Paint values are normalised before lookup, so "#FFF" matches the key "#ffffff".
                // Non-hex paints such as named colours are left alone.
                auto hex = ColorUtils::normalizeHex(element.attribute(paint));
                if (!hex) continue;
                if (auto found = overrides_.find(*hex); found != overrides_.end()) {
                    XMLHelpers::setAttribute(element, paint, found->second);
                }
            }
        }
        for (const XMLElement& child : element.childElements()) walk(child, inDefs);
    }

private:
    const std::set<std::string>& hiddenLayers_;
    const std::map<std::string, std::string>& overrides_;
};

struct BackupIndex {
    std::map<std::string, XMLElement> byId;
    std::map<std::string, XMLElement> byTarget;

    // Looks first for the text's data-retype-backup-id, then for a group whose data-retype-for
    // equals the text's id, then, for an id "retype-text-X", for the group "retype-orig-X". An
    // empty element means no match.
    XMLElement find(const XMLElement& text) const {
        if (auto backupId = text.attribute("data-retype-backup-id")) {
            if (auto found = byId.find(*backupId); found != byId.end()) return found->second;
        }
        auto id = text.attribute("id");
        if (!id) return {};
        if (auto found = byTarget.find(*id); found != byTarget.end()) return found->second;
        constexpr std::string_view prefix = "retype-text-";
        if (id->starts_with(prefix)) {
            if (auto found = byId.find("retype-orig-" + id->substr(prefix.size())); found != byId.end()) {
                return found->second;
            }
        }
        return {};
    }
};

// Puts the backup group's glyph children where the text was, then deletes the group. Nothing
// changes when no group is found or the text has no parent.
void revertRetype(XMLElement& text, const BackupIndex& backups) {
    XMLElement group = backups.find(text);
    XMLElement parent = text.parent();
    if (!group || !parent) return;
    // The next sibling is taken before removal so the glyphs land at the text's old position.
    XMLNode position = text.nextSibling();
    text.remove();
    for (const XMLElement& glyph : group.childElements()) parent.insertChildBefore(glyph, position);
    group.remove();
}

void replaceText(XMLElement& text, const std::string& value) {
    auto elements = text.childElements();
    if (elements.size() == 1 && XMLHelpers::localName(elements[0]) == "tspan") {
        // The tspan keeps its attributes, but the text around it goes too: the edit
        // replaces everything the text showed.
        for (XMLNode& child : text.children()) {
            if (!(child == elements[0])) child.remove();
        }
        elements[0].setTextContent(value);
    } else {
        text.setTextContent(value);
    }
    // data-ocr is updated only when the text already has it.
    if (text.hasAttribute("data-ocr")) XMLHelpers::setAttribute(text, "data-ocr", value);
}

void overrideFontFamily(XMLElement& text, const std::string& family) {
    static const std::set<std::string, std::less<>> property = {"font-family"};
    // A font-family declaration in the style is stripped first, since a style property would win
    // over the presentation attribute.
    SVGPathGeometry::stripStyleProperties(property, text);
    XMLHelpers::setAttribute(text, "font-family", family);
    for (XMLElement& child : text.childElements()) {
        if (XMLHelpers::localName(child) != "tspan") continue;
        // A tspan with neither attribute inherits from the text and is skipped; any other is
        // rewritten so its own family cannot win.
        if (!child.hasAttribute("font-family") && !child.hasAttribute("style")) continue;
        SVGPathGeometry::stripStyleProperties(property, child);
        XMLHelpers::setAttribute(child, "font-family", family);
    }
}

void overrideFontWeight(XMLElement& text, const std::string& weight) {
    static const std::set<std::string, std::less<>> property = {"font-weight"};
    SVGPathGeometry::stripStyleProperties(property, text);
    XMLHelpers::setAttribute(text, "font-weight", weight);
}

template <typename Map>
const std::string* lookup(const Map& map, std::int64_t index) {
    auto found = map.find(index);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

std::string applySVGEdits(std::string_view svg, const SVGEdits& edits) {
    XMLDocument document = svgparse::parseWithRoot(svg);
    XMLElement root = document.root();
    if (XMLHelpers::localName(root) == "svg") XMLHelpers::ensureSVGNamespace(root);
    ViewBox viewBox = ColorUtils::parseViewBox(root);

    // stripBackground has three states: true strips, false ensures a white background, and unset
    // leaves the document as it is.
    if (edits.stripBackground == true) {
        Postprocess::stripSyntheticBackground(root, {viewBox});
    } else if (edits.stripBackground == false) {
        ensureWhiteBackground(root, viewBox);
    }

    std::map<std::string, std::string> overrides;
    // Pairs with either side not valid hex, or that map a colour to itself, are dropped. Keys that
    // normalise alike collide: "#000" and "#000000" both become "#000000", and the later one in
    // map order, "#000000", wins.
    for (const auto& [from, to] : edits.colorOverrides) {
        auto key = ColorUtils::normalizeHex(from);
        auto value = ColorUtils::normalizeHex(to);
        if (key && value && *key != *value) overrides[*key] = *value;
    }

    // The walk skips backup groups, so they are indexed by a separate pass first. With duplicate
    // ids or targets, the last one in document order wins.
    BackupIndex backups;
    for (const XMLElement& element : XMLHelpers::allDescendants(root)) {
        if (!isRetypeBackupGroup(element)) continue;
        if (auto id = element.attribute("id"); id && !id->empty()) backups.byId[*id] = element;
        if (auto target = element.attribute("data-retype-for"); target && !target->empty()) {
            backups.byTarget[*target] = element;
        }
    }

    EditWalk walk(edits.hiddenLayers, overrides);
    walk.walk(root, false);

    for (std::size_t i = 0; i < walk.texts.size(); ++i) {
        XMLElement& text = walk.texts[i];
        const auto index = static_cast<std::int64_t>(i);
        // A reverted text gets no other edits at its index, because its element has been removed.
        if (edits.revertRetypeIndices.count(index)) {
            revertRetype(text, backups);
            continue;
        }
        if (const std::string* value = lookup(edits.textOverrides, index)) replaceText(text, *value);
        if (const std::string* family = lookup(edits.fontOverrides, index)) {
            // Blank families and weights are ignored; other values are trimmed before use.
            std::string_view trimmed = strings::trim(*family);
            if (!trimmed.empty()) overrideFontFamily(text, std::string(trimmed));
        }
        if (const std::string* weight = lookup(edits.fontWeightOverrides, index)) {
            std::string_view trimmed = strings::trim(*weight);
            if (!trimmed.empty()) overrideFontWeight(text, std::string(trimmed));
        }
    }

    std::string serialized = root.serialize();
    // A present maxColors, even 0, requests the transform, while an empty targetPalette does not.
    // The transform re-parses the serialised text.
    bool paletteRequested = (edits.targetPalette && !edits.targetPalette->empty()) || edits.maxColors ||
                            edits.monochromeCurrentColor || edits.useCSSVars;
    if (!paletteRequested) return serialized;
    return applyPaletteTransform(serialized, edits.targetPalette, edits.maxColors, edits.monochromeCurrentColor,
                                 edits.useCSSVars);
}

} // namespace qv::SVGEdit
