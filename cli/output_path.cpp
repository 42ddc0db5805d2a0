/*
 * Refuses an output path that reaches the same file as the input, comparing device and inode
 * rather than the path text.
 */
#include "cli/output_path.h"

#include <sys/stat.h>

#include "cli/cli_failure.h"

namespace qv::CLIActions {

void refuseOutputOverInput(const std::filesystem::path& input, const std::filesystem::path& output) {
    struct stat in {};
    struct stat out {};
    // A path that cannot be stat'ed, such as an output not yet created, refuses nothing.
    if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0)
        return;
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        throw CLIFailure::usage("The output " + output.string() + " is the input file; choose another output path.");
    }
}

}  // namespace qv::CLIActions
