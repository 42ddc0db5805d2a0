#pragma once
// How the desktop starts the studio: a `quorvel-studio` link to the program (the studio starts
// under any name but the command line's) and a desktop entry that names it for the five image
// types the studio opens. The build writes both beside the executable; install-cli and the
// studio's settings put them beside the installed `quorvel` link and under the user's
// applications folder.

#include <filesystem>
#include <optional>
#include <string>

namespace qv::StudioLauncher {

inline constexpr const char* kLinkName = "quorvel-studio";
inline constexpr const char* kDesktopFileName = "quorvel-studio.desktop";
// The icon drawn from the brand mark, which the build writes beside the executable.
inline constexpr const char* kIconFileName = "quorvel-studio.png";

// The desktop entry's text: `executable` (quoted by the desktop's rules where it needs it) with
// the opened files, and the icon when there is one.
std::string desktopEntry(const std::filesystem::path& executable, const std::optional<std::filesystem::path>& icon);

// The user's entry: $XDG_DATA_HOME/applications/quorvel-studio.desktop.
std::filesystem::path installedDesktopEntryPath();

// Beside the installed command-line link `cliLink` to `program`: the studio's link and the
// user's desktop entry naming it, with the icon found beside the program. Throws
// std::runtime_error or std::system_error with the system's text.
void installBeside(const std::filesystem::path& cliLink, const std::filesystem::path& program);

// Takes away the studio's link beside `cliLink` and the user's desktop entry, when they are the
// product's.
void removeBeside(const std::filesystem::path& cliLink);

}  // namespace qv::StudioLauncher
