#pragma once
// Style sheets a CSS compiler accepts, whatever a document's <style> held.

#include <string>
#include <string_view>

namespace qv::SVGCodeExporter::internal {

// The sheet's complete rules and at-rules, comments dropped, as a browser keeps them when it
// recovers from errors: stray text between rules, rules left open at the end, and declarations
// that are no "name: value" pair are left out; strings and escapes stay as written. One rule a
// line.
std::string wellFormedStyleSheet(std::string_view css);

}  // namespace qv::SVGCodeExporter::internal
