/*
 * Finds and removes a background that covers the whole canvas. approxPathBBox tokenises path data
 * with a regex and collects the points of absolute M, L, H and V commands. elementBox gives boxes
 * for rect and path elements. isFullCanvasElement tests a box against each rectangle with a 4%
 * edge margin and a 92% span. stripSyntheticBackground applies that test to the root's first
 * painted child, or to a background-id group of such children.
 */
#include "base/svg/postprocess_background.h"

#include <algorithm>

#include "base/regex/regex.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::Postprocess {

namespace {

bool isNonRenderingContainer(std::string_view name) {
    return name == "defs" || name == "clipPath" || name == "mask" || name == "pattern" || name == "linearGradient" ||
           name == "radialGradient";
}

const Regex& pathTokenPattern() {
    // A token is a single letter or a number with an optional sign, fraction and exponent. Commas,
    // spaces and any other characters are never matched, so they only separate tokens.
    static const Regex pattern(R"([A-Za-z]|[-+]?(?:\d*\.\d+|\d+)(?:[eE][-+]?\d+)?)");
    return pattern;
}

std::optional<double> numberAttribute(const XMLElement& element, const char* name) {
    auto value = element.attribute(name);
    // A missing attribute, or one that is not a finite number, gives none.
    return value ? svgtext::parseFiniteNumber(*value) : std::nullopt;
}

std::optional<PathBBox> elementBox(const XMLElement& element) {
    std::string name = XMLHelpers::localName(element);
    if (name == "rect") {
        auto width = numberAttribute(element, "width");
        auto height = numberAttribute(element, "height");
        if (!width || !height) return std::nullopt;
        // Width and height are required, while x and y default to 0: a rect with width 10 and
        // height 5 gives (0, 0, 10, 5).
        double x = numberAttribute(element, "x").value_or(0);
        double y = numberAttribute(element, "y").value_or(0);
        return PathBBox{x, y, x + *width, y + *height};
    }
    // A path without "d" is scanned as empty text and gives none.
    if (name == "path") return approxPathBBox(element.attribute("d").value_or(""));
    return std::nullopt;
}

bool isLetter(std::string_view token) {
    return token.size() == 1 && ((token[0] >= 'A' && token[0] <= 'Z') || (token[0] >= 'a' && token[0] <= 'z'));
}

} // namespace

std::optional<PathBBox> approxPathBBox(std::string_view pathData) {
    std::vector<std::string_view> tokens;
    for (const RegexMatch& match : pathTokenPattern().findAll(pathData)) tokens.push_back(match.text());
    if (tokens.empty()) return std::nullopt;
    char command = 0;
    double lastX = 0;
    double lastY = 0;
    std::vector<double> xs;
    std::vector<double> ys;
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (isLetter(tokens[i])) {
            // The letter stays current for the numbers that follow, so implicit repeats such as
            // "M0 0 10 0" add two points.
            command = tokens[i][0];
            ++i;
            continue;
        }
        if (command == 'M' || command == 'L') {
            // M and L take pairs, so a trailing odd number rejects the whole path.
            if (i + 1 >= tokens.size()) return std::nullopt;
            auto x = svgtext::parseFiniteNumber(tokens[i]);
            auto y = svgtext::parseFiniteNumber(tokens[i + 1]);
            if (!x || !y) return std::nullopt;
            xs.push_back(lastX = *x);
            ys.push_back(lastY = *y);
            i += 2;
        } else if (command == 'H') {
            auto x = svgtext::parseFiniteNumber(tokens[i]);
            if (!x) return std::nullopt;
            xs.push_back(lastX = *x);
            // H keeps the last y and V keeps the last x. So "M0 0H10V5" gives the points (0,0),
            // (10,0) and (10,5), and the box (0, 0, 10, 5).
            ys.push_back(lastY);
            ++i;
        } else if (command == 'V') {
            auto y = svgtext::parseFiniteNumber(tokens[i]);
            if (!y) return std::nullopt;
            xs.push_back(lastX);
            ys.push_back(lastY = *y);
            ++i;
        } else {
            // Numbers under any other command reject the path. That covers relative lowercase
            // commands, curves, arcs, numbers after Z, and numbers before any command, where
            // command is still 0.
            return std::nullopt;
        }
    }
    // Path data made only of letters has no points.
    if (xs.empty()) return std::nullopt;
    return PathBBox{*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
                    *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())};
}

bool isFullCanvasElement(const XMLElement& element, const std::vector<ViewBox>& rects) {
    auto box = elementBox(element);
    if (!box) return false;
    return std::any_of(rects.begin(), rects.end(), [&](const ViewBox& r) {
        // With r = (0, 0, 100, 100), the box must start at or before 4, end at or after 96, and
        // span at least 92 each way. So (2, 3, 98, 99) passes and (10, 0, 100, 100) fails on minX.
        return box->minX <= r.minX + 0.04 * r.width && box->minY <= r.minY + 0.04 * r.height &&
               box->maxX >= r.minX + 0.96 * r.width && box->maxY >= r.minY + 0.96 * r.height &&
               box->maxX - box->minX >= 0.92 * r.width && box->maxY - box->minY >= 0.92 * r.height;
    });
}

bool stripSyntheticBackground(XMLElement& root, const std::vector<ViewBox>& rects) {
    XMLElement candidate;
    // Only the first child outside defs, clipPath, mask, pattern and the two gradient containers
    // is a candidate; later children are never removed.
    for (const XMLElement& child : root.childElements()) {
        if (!isNonRenderingContainer(XMLHelpers::localName(child))) {
            candidate = child;
            break;
        }
    }
    if (!candidate) return false;
    // A group qualifies when its lowered id is one of three names and it has at least one child,
    // with every child covering a rectangle.
    if (XMLHelpers::localName(candidate) == "g") {
        std::string id = strings::toLower(candidate.attribute("id").value_or(""));
        auto children = candidate.childElements();
        bool allFullCanvas = !children.empty() && std::all_of(children.begin(), children.end(), [&](const XMLElement& e) {
            return isFullCanvasElement(e, rects);
        });
        if ((id == "background" || id == "bg" || id == "canvas-bg") && allFullCanvas) {
            candidate.remove();
            return true;
        }
    }
    // A group that did not qualify also reaches this test, but elementBox gives no box for "g", so
    // it stays.
    if (isFullCanvasElement(candidate, rects)) {
        candidate.remove();
        return true;
    }
    return false;
}

} // namespace qv::Postprocess
