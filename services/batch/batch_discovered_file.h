#pragma once

#include <filesystem>
#include <string>

namespace qv {

// One image found by discovery.
struct BatchDiscoveredFile {
    std::filesystem::path inputURL;  // canonical: the file that is read, hashed and converted
    std::string relativePath;        // "/"-joined; the manifest and cache key, and the sort key
    std::string relativeDirectory;   // relativePath without its last component; the output subfolder
    std::string stem;                // canonical name without extension; the base of output names

    bool operator==(const BatchDiscoveredFile&) const = default;
};

}  // namespace qv
