#pragma once
// How the executable finds the studio: a module beside it, loaded only when the process starts
// as the app, so the command line never loads Qt. The module defines the entry.

namespace qv::cli {

inline constexpr const char* kStudioModuleName = "quorvel-studio.so";
inline constexpr const char* kStudioEntryName = "qv_studio_main";

// Runs the studio until its last window closes; returns the process's exit code.
using StudioEntry = int (*)(int argc, char** argv);

}  // namespace qv::cli
