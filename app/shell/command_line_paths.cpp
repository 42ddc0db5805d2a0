/*
 * Turns the process arguments into absolute, normalised paths of the files to open.
 */
#include "app/shell/command_line_paths.h"

namespace qv::app {

std::vector<std::filesystem::path> filesNamedOnCommandLine(const QStringList& arguments,
                                                           const std::filesystem::path& workingFolder) {
    std::vector<std::filesystem::path> files;
    // Index 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        const std::filesystem::path named(argument.toStdString());
        // For example "../a.png" started in "/home/x" becomes "/home/a.png".
        files.push_back((named.is_absolute() ? named : workingFolder / named).lexically_normal());
    }
    return files;
}

}  // namespace qv::app
