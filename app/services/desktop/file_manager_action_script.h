#pragma once
// The texts the file-manager action is made of: one POSIX sh script, which GNOME Files runs from
// its scripts folder with the selected files as arguments, and the KDE service menu that runs the
// same script.

#include <filesystem>
#include <string>

namespace qv::app {

// The name the action shows in the file managers' menus, and the script's file name.
inline constexpr const char* kFileManagerActionName = "Trace to SVG with Quorvel";

// The script. Its first candidate command line is `installingExecutable`, written into the
// script as one single-quoted word; the others are the links the command-line installer makes
// and the system's own.
std::string fileManagerActionScript(const std::filesystem::path& installingExecutable);

// The service menu: image files get the action, which runs `script` with sh on the selection.
std::string serviceMenuEntry(const std::filesystem::path& script);

}  // namespace qv::app
