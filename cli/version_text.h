#pragma once

#include <string>

namespace qv::cli {

// "0.1.0 (quorvel-vec <library version>)", assembled once per process.
const std::string& rootVersionText();

}  // namespace qv::cli
