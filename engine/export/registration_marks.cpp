/*
 * Builds four registration targets (an unfilled black circle with a cross through its centre) at
 * the corners of a box as SVG markup. Mark size follows the box's shorter side with a floor, and
 * the stroke width has a floor of its own. The marks are built as a real group under the root,
 * serialised to text, and then removed.
 */
#include "engine/export/registration_marks.h"

#include <algorithm>

#include "base/svg/text_utils.h"
#include "base/svg/xml_helpers.h"

namespace qv::separations {
namespace {

// Marks grow with the box (3 % of its shorter side) but stay big enough to line up by eye.
constexpr double kMarkShare = 0.03;
constexpr double kMinMarkSize = 8;
// Hairlines thinner than this vanish on film.
constexpr double kMinStrokeWidth = 0.75;

std::string number(double value) { return svgtext::formatFixed2(value); }

void addMark(XMLElement& group, double cx, double cy, double size) {
    // The arm is 1.4 × radius, so the cross reaches past the circle (0.63 × size from the centre).
    const double radius = 0.45 * size;
    const double arm = 1.4 * radius;
    // For an 18-point mark this gives max(1.44, 0.75) = 1.44.
    const std::string strokeWidth = number(std::max(0.08 * size, kMinStrokeWidth));
    XMLElement circle = group.appendElement("circle");
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"cx", number(cx)},
                                      {"cy", number(cy)},
                                      {"r", number(radius)},
                                      {"fill", "none"},
                                      {"stroke", "#000000"},
                                      {"stroke-width", strokeWidth}}) {
        XMLHelpers::setAttribute(circle, name, value);
    }
    XMLElement cross = group.appendElement("path");
    const std::string data = "M " + number(cx - arm) + " " + number(cy) + " L " + number(cx + arm) + " " +
                             number(cy) + " M " + number(cx) + " " + number(cy - arm) + " L " + number(cx) + " " +
                             number(cy + arm);
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"d", data},
                                      {"fill", "none"},
                                      {"stroke", "#000000"},
                                      {"stroke-width", strokeWidth}}) {
        XMLHelpers::setAttribute(cross, name, value);
    }
}

}  // namespace

std::string registrationMarksMarkup(XMLElement& root, const ViewBox& box) {
    // A 1000 × 600 box gives max(600 × 0.03, 8) = 18; a 100 × 100 box gives 3, which the floor
    // raises to 8.
    const double size = std::max(std::min(box.width, box.height) * kMarkShare, kMinMarkSize);
    // The inset of 0.8 × size is larger than the cross's reach of 0.63 × size, so each whole mark
    // stays inside the box.
    const double inset = 0.8 * size;
    XMLElement group = root.appendElement("g");
    XMLHelpers::setAttribute(group, "id", "registration-marks");
    const double left = box.minX + inset;
    const double right = box.minX + box.width - inset;
    const double top = box.minY + inset;
    const double bottom = box.minY + box.height - inset;
    addMark(group, left, top, size);
    addMark(group, right, top, size);
    addMark(group, left, bottom, size);
    addMark(group, right, bottom, size);
    std::string markup = group.serialize();
    // Removing the group after serialising leaves the document as it was before the call; only the
    // returned text carries the marks.
    group.remove();
    return markup;
}

}  // namespace qv::separations
