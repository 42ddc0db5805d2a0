/*
 * Parses one command line into a command tree, runs the chosen command and turns every outcome
 * into an exit code with its message, so no exception leaves run.
 */
#include "cli/runner.h"

#include <exception>
#include <iostream>

#include "cli/command_tree.h"
#include "cli/resource_location.h"

namespace qv::QuorvelCLIRunner {
namespace {

constexpr int32_t kRejectedCommandLine = 64;
constexpr int32_t kCommandFailed = 1;

int32_t reportParseError(const cli::CommandTree& tree, const CLI::ParseError& error) {
    // CLI11 reports --help and --version as parse errors with exit code 0; both print to standard
    // output and succeed.
    if (error.get_exit_code() == 0) {
        if (dynamic_cast<const CLI::CallForVersion*>(&error)) {
            std::cout << error.what() << std::endl;
        } else {
            std::cout << tree.root().help() << std::flush;
        }
        return 0;
    }
    // The usage shown is that of the deepest subcommand reached, so an error in a nested command
    // names that command.
    const CLI::App& command = tree.deepestParsedCommand();
    const std::string path = cli::CommandTree::commandPath(command);
    // An empty what() falls back to the error's name.
    const std::string message = *error.what() ? error.what() : error.get_name();
    std::cerr << "Error: " << message << "\n"
              << CLI::Formatter().make_usage(&command, path) << "  See '" << path
              << " --help' for more information." << std::endl;
    return kRejectedCommandLine;
}

int32_t reportFailure(const char* description) {
    // Standard output is flushed first so anything the command already printed comes before the
    // error line.
    std::cout << std::flush;
    std::cerr << "Error: " << (*description ? description : "The command failed.") << std::endl;
    return kCommandFailed;
}

}  // namespace

int32_t run(const std::vector<std::string>& arguments) noexcept {
    // A missing resource folder is not an error here; the commands that need it say so.
    (void)CLIActions::locateResourceBundle();
    // The outer handlers take failures from building the tree and any exception not derived from
    // std::exception, which gets the generic message.
    try {
        cli::CommandTree tree;
        try {
            const cli::CommandTree::RunOperation command = tree.parse(arguments);
            command();
            std::cout << std::flush;
            return 0;
        } catch (const CLI::ParseError& error) {
            return reportParseError(tree, error);
        } catch (const std::exception& error) {
            return reportFailure(error.what());
        }
    } catch (const std::exception& error) {
        return reportFailure(error.what());
    } catch (...) {
        return reportFailure("");
    }
}

}  // namespace qv::QuorvelCLIRunner
