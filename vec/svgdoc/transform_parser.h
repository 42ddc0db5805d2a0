#pragma once

#include <optional>
#include <string_view>

#include "vec/svgdoc/geometry.h"

namespace qv::svgdoc {

// Parses a transform list ("translate(10) rotate(45 5 5) matrix(...)"). A malformed list
// yields nullopt, which callers treat as the identity, as browsers do.
std::optional<Transform> parseTransformList(std::string_view text);

}  // namespace qv::svgdoc
