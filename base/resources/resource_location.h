#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Finds the program's resource folder (the model registry and other data that ship with the
// executable), wherever the executable is started from: an installed link, a build folder or an
// installed prefix. Never throws and never prints; calling it again is harmless.
namespace qv::resources {

inline constexpr std::string_view kResourceBundleName = "quorvel-resources";
inline constexpr std::string_view kResourceMarkerFile = "model_registry.json";

// The marker file of the first candidate folder that exists (quorvel-resources/ beside the real
// executable, then ../share/quorvel/ from it) or, when that folder holds no marker, the folder
// itself. Absent when no candidate folder exists.
std::optional<std::filesystem::path> locateResourceBundle(const std::filesystem::path& executable);
// The same for the running executable.
std::optional<std::filesystem::path> locateResourceBundle();

}  // namespace qv::resources
