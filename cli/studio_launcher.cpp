/*
 * Builds the desktop's way of starting the studio: a link named for the studio and desktop entry
 * text whose Exec and Icon values are escaped for the entry format. Installation puts the link
 * beside a given command-line link and writes the entry atomically into the user's applications
 * folder; removal takes away only a link whose target mentions quorvel and only an entry that is a
 * regular file.
 */
#include "cli/studio_launcher.h"

#include <unistd.h>

#include "base/files/app_folders.h"
#include "base/files/atomic_file.h"
#include "cli/cli_link_installer.h"

namespace qv::StudioLauncher {
namespace {

namespace fs = std::filesystem;

// What a desktop entry's Exec line treats as special inside one argument.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// One Exec argument: quoted when it holds a reserved character (with ", `, $ and \ escaped
// inside), "%" doubled, and then, as for every string value, each backslash written twice.
std::string execArgument(const std::string& argument) {
    std::string quoted;
    // For example, /opt/my app holds a blank and becomes "/opt/my app", while 50% holds no
    // reserved character and becomes 50%% without quotes.
    const bool needsQuotes = argument.find_first_of(kReservedInExec) != std::string::npos;
    for (const char c : argument) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    if (needsQuotes)
        quoted = '"' + quoted + '"';
    std::string value;
    // Since a backslash is itself reserved, each one in the input is first escaped inside the
    // quotes and then doubled here, ending as four characters.
    for (const char c : quoted) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

// A path in a plain string value: backslashes and line breaks escaped.
std::string stringValue(const std::string& text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

bool isProductLink(const fs::path& link) {
    std::error_code error;
    // Only a symbolic link whose target text contains "quorvel" counts; a missing path or a plain
    // file yields false.
    return fs::is_symlink(fs::symlink_status(link, error)) &&
           fs::read_symlink(link, error).string().find("quorvel") != std::string::npos;
}

}  // namespace

std::string desktopEntry(const fs::path& executable, const std::optional<fs::path>& icon) {
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quorvel\n"
        "GenericName=Vector Tracing Studio\n"
        "Comment=Turn raster images into clean, editable SVG\n"
        "Exec=" + execArgument(executable.string()) + " %F\n";
    if (icon)
        entry += "Icon=" + stringValue(icon->string()) + "\n";
    entry +=
        "Terminal=false\n"
        "Categories=Graphics;2DGraphics;VectorGraphics;\n"
        "MimeType=image/png;image/jpeg;image/webp;image/tiff;image/bmp;\n"
        "StartupWMClass=quorvel-studio\n";
    return entry;
}

fs::path installedDesktopEntryPath() {
    return AppFolders::userDataHome() / "applications" / kDesktopFileName;
}

void installBeside(const fs::path& cliLink, const fs::path& program) {
    const fs::path link = cliLink.parent_path() / kLinkName;
    QuorvelCLIRunner::installSymlinkAt(link.string(), program.string());
    const fs::path icon = program.parent_path() / kIconFileName;
    std::error_code error;
    // The icon line is written only when a regular file of the icon's name sits beside the
    // program; an error while checking counts as no icon.
    const bool hasIcon = fs::is_regular_file(icon, error);
    // Exec names the studio link, not the program, so the desktop starts the program under the
    // studio's name.
    Files::writeFileAtomically(installedDesktopEntryPath(),
                               desktopEntry(link, hasIcon ? std::optional<fs::path>(icon) : std::nullopt));
}

void removeBeside(const fs::path& cliLink) {
    const fs::path link = cliLink.parent_path() / kLinkName;
    if (isProductLink(link))
        ::unlink(link.c_str());
    const fs::path entry = installedDesktopEntryPath();
    std::error_code error;
    // symlink_status keeps a link at the entry's path from being followed or removed; only a
    // regular file is taken away, and a failed removal is ignored.
    if (fs::is_regular_file(fs::symlink_status(entry, error)))
        fs::remove(entry, error);
}

}  // namespace qv::StudioLauncher
