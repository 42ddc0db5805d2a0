/*
 * Builds the text of the sh script and of the KDE service menu that runs it. The script is a fixed
 * header with an installer_cli line holding the single-quoted executable path, followed by
 * kScriptBody. The service menu embeds the script path through execArgument, which layers shell
 * quoting, desktop-entry string escapes and percent doubling.
 */
#include "app/services/desktop/file_manager_action_script.h"

#include "base/encoding/shell_quote.h"

namespace qv::app {

namespace {

// Everything after the line naming the installing executable. Paths are only ever expanded
// inside double quotes and are made absolute first, so none can turn into an option or a
// second word.
constexpr const char* kScriptBody = R"SH(
cli=
for candidate in "$installer_cli" /usr/local/bin/quorvel "$HOME/.local/bin/quorvel" /usr/bin/quorvel; do
    if [ -f "$candidate" ] && [ -x "$candidate" ]; then
        cli=$candidate
        break
    fi
done

# Claims the output for the image "$1" in $out: <folder>/<name less its last extension>.svg, or
# the first of <stem>-2.svg, <stem>-3.svg, ... that does not exist yet. The name is claimed by
# creating it empty with noclobber set, so another file that appears meanwhile is never
# replaced. Fails when the folder takes no new file.
claim_output() {
    folder=${1%/*}
    name=${1##*/}
    stem=${name%.*}
    [ -n "$stem" ] || stem=$name
    out=$folder/$stem.svg
    n=1
    while :; do
        if [ ! -e "$out" ] && [ ! -L "$out" ]; then
            if (set -C; : >"$out") 2>/dev/null; then
                return 0
            fi
            [ -e "$out" ] || [ -L "$out" ] || return 1
        fi
        n=$((n + 1))
        out=$folder/$stem-$n.svg
    done
}

# The studio beside the installing executable, else the one on PATH, started once for all the
# files it is given.
open_in_studio() {
    [ "$#" -gt 0 ] || return 0
    studio=${installer_cli%/*}/quorvel-studio
    [ -x "$studio" ] || studio=quorvel-studio
    "$studio" "$@" </dev/null >/dev/null 2>&1 &
}

# The arguments are walked once; what goes to the studio is appended behind them and kept at
# the end by shifting the walked ones away.
walked=$#
for f in "$@"; do
    case $f in
        /*) ;;
        *) f=$PWD/$f ;;
    esac
    if [ -z "$cli" ]; then
        [ -e "$f" ] && set -- "$@" "$f"
        continue
    fi
    [ -f "$f" ] || continue
    if claim_output "$f"; then
        if "$cli" convert "$f" -o "$out" --mode auto --use-daemon </dev/null >/dev/null 2>&1; then
            continue
        fi
        [ -s "$out" ] || rm -f -- "$out"
    fi
    set -- "$@" "$f"
done
shift "$walked"
open_in_studio "$@"
exit 0
)SH";

// A desktop-entry string value holding one double-quoted Exec argument: the argument's own
// quoting first, then the string escapes, then the field codes' percent.
std::string execArgument(const std::string& argument) {
    // First layer: inside the Exec line's double quotes only ", `, $ and backslash are special, so
    // each gets a backslash; /a/$x becomes "/a/\$x".
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    // Second layer: the desktop-entry reader unescapes the string value before splitting it into
    // arguments, so every backslash is doubled and control characters become their escape letters,
    // and a % is doubled so it is not read as a field code; "/a/\$x" becomes "/a/\\$x".
    for (const char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\t') value += "\\t";
        else if (c == '\r') value += "\\r";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

}  // namespace

std::string fileManagerActionScript(const std::filesystem::path& installingExecutable) {
    // The header comes before the body so that installer_cli is set before the body first reads
    // it.
    return std::string("#!/bin/sh\n"
                       "# ") + kFileManagerActionName +
           ": converts the selected images into SVG files beside them.\n"
           "# Written by the Quorvel studio (Settings, Integrations); installing again replaces it.\n"
           "# Folders are skipped. Images that cannot be converted, or every selected path when no\n"
           "# command line is found, open in the studio.\n"
           "installer_cli=" + ShellText::singleQuoted(installingExecutable.string()) + "\n" + kScriptBody;
}

std::string serviceMenuEntry(const std::filesystem::path& script) {
    // sh runs the script explicitly, and %F passes the selected files as local paths, one argument
    // each.
    const std::string exec = "Exec=sh " + execArgument(script.string()) + " %F\n";
    const std::string name = std::string("Name=") + kFileManagerActionName + "\n";
    // The main entry is hidden with NoDisplay and listed for the five image MIME types; the
    // traceToSVG action carries the same Name and Exec, so its menu item runs the script.
    return "[Desktop Entry]\n"
           "Type=Application\n" + name +
           "Icon=image-x-generic\n" + exec +
           "NoDisplay=true\n"
           "MimeType=image/png;image/jpeg;image/webp;image/tiff;image/bmp;\n"
           "Actions=traceToSVG;\n"
           "X-KDE-Priority=TopLevel\n"
           "\n"
           "[Desktop Action traceToSVG]\n" + name +
           "Icon=image-x-generic\n" + exec;
}

}  // namespace qv::app
