#pragma once
// SVG to source code and leaner SVG: React TSX and Vue single-file components, SwiftUI views
// and shapes, minified SVG, symbol sprites and a component index, and the icon refit they can
// start with. Every operation is a pure function of its arguments, safe on any thread.
//
// The writers read the SVG with the XML wrapper and raise SVGRepairError ("SVG XML parse
// failed: ...", "No <svg> root found in model output.") for text that does not parse, and the
// text outliner's errors when live text must become outlines first; they never return part of
// a result. Markup they print never carries anything that runs: scripts, embedded documents,
// event handlers, framework directives, javascript: links and template interpolation in text
// are left out or written inert.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/export/code_export_records.h"
#include "engine/export/effective_view_box.h"

namespace qv {

// A code format the dispatcher does not know; what() lists the formats it does.
class SVGCodeExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace SVGCodeExporter {

// The format identifiers exportCode accepts, in the order its error message lists them.
const std::vector<std::string>& codeFormatIdentifiers();

// One SVG to one component named after `name`, with the file name to save it under. The
// format is trimmed and compared without regard to case: "react_tsx"/"tsx", "vue_sfc"/"vue",
// "swiftui"/"swiftui_view", "swiftui_shape", "svg_minified"/"min_svg". The name is trimmed
// and reduced to one safe path component (no folders, no leading dots, no control
// characters); an empty one becomes "TracedGraphic". Throws SVGCodeExportError for any other
// format, and whatever the writer throws.
NativeExportCodeResponse exportCode(const std::string& svgText, const std::string& format,
                                    const std::string& name, const SVGCodeExportOptions& options);

// An identifier made of the name's runs of Unicode identifier characters, each started
// upper-case ("my-icon 2" -> "MyIcon2"; "logo²" -> "Logo"), which TypeScript and Swift both
// accept; `fallback` when that is empty or does not start with a letter (a digit or a
// combining mark first).
std::string sanitizeIdentifier(const std::string& name, const std::string& fallback);

// The artwork centred in a square grid of gridSize (at least 4) user units with `padding`
// (0 to 40% of the grid) around it; shapes become path data with every transform baked in,
// stroke widths scale along, hidden elements go, live text is outlined first.
std::string normalizeIconSVG(const std::string& svgText, double gridSize, double padding);

std::string toReactTSX(const std::string& svgText, const std::string& componentName,
                       const SVGCodeExportOptions& options);
std::string toVueSFC(const std::string& svgText, const std::string& componentName,
                     const SVGCodeExportOptions& options);

// A view stacking one private Shape per run of equally painted paths, kept at the artwork's
// aspect ratio; coordinates are fractions of the drawing rectangle.
std::string toSwiftUICode(const std::string& svgText, const std::string& structName,
                          const SVGCodeExportOptions& options);
// One Shape holding the geometry of every visible shape, without paint; the struct name ends
// in "Shape".
std::string toSwiftUIShape(const std::string& svgText, const std::string& structName,
                           const SVGCodeExportOptions& options);

// Comments, blank text, hidden elements and empty attributes gone, long decimals in
// geometry rounded to hundredths, no blanks between tags.
std::string minifySVG(const std::string& svgText);

// One hidden svg of <symbol> elements, one per icon, ids `idPrefix` + the icon's slug made
// unique with "-2", "-3", ...; icons are refitted into iconGrid when given.
std::string buildSVGSprite(const std::vector<SVGIconInput>& icons, const std::string& idPrefix,
                           std::optional<double> iconGrid, bool currentColor);
// An index module re-exporting each named React component once.
std::string buildTSXBarrel(const std::vector<std::string>& componentNames);

}  // namespace SVGCodeExporter
}  // namespace qv
