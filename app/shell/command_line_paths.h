#pragma once
// The files a start of the studio names: every argument after the program's name that does not
// begin with "-" (Qt has taken its own options out by then; the rest are options of no file),
// made absolute against the folder the studio was started in.

#include <filesystem>
#include <vector>

#include <QStringList>

namespace qv::app {

std::vector<std::filesystem::path> filesNamedOnCommandLine(const QStringList& arguments,
                                                           const std::filesystem::path& workingFolder);

}  // namespace qv::app
