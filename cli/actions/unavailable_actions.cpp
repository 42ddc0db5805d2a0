// Commands whose work lives in subsystems this build does not have yet. Each checks what it can
// check from its options, as the finished command would, and then fails with a clear message.
#include <filesystem>

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/option_parsing.h"
#include "cli/resource_location.h"
#include "core/bridge/discovery/user_folders.h"

namespace qv::CLIActions {
namespace {

[[noreturn]] void notInThisBuild(const std::string& command) {
    throw CLIFailure::usage("The " + command + " command is not available in this build yet.");
}

}  // namespace

void runDoctor() {
    notInThisBuild("doctor");
}
void runInstallCLI(const std::optional<std::string>&) {
    notInThisBuild("install-cli");
}
void runUninstallCLI(const std::optional<std::string>&) {
    notInThisBuild("uninstall-cli");
}

void runConvert(const ConvertCommand& command) {
    (void)locateResourceBundle();
    parseTraceMode(command.mode);
    parsePrecision(command.precision);
    parsePhysicalWidthAndUnits(command.widthMm, command.widthIn, command.dxfVersion);
    if (!std::filesystem::exists(UserFolders::expandingTilde(command.input))) {
        throw CLIFailure::usage("Input file not found: " + UserFolders::expandingTilde(command.input).string());
    }
    notInThisBuild("convert");
}

void runBatch(const BatchCommand& command) {
    (void)locateResourceBundle();
    parseTraceMode(command.mode);
    parsePrecision(command.precision);
    parsePhysicalWidthAndUnits(command.widthMm, command.widthIn, command.dxfVersion);
    notInThisBuild("batch");
}

void runServeNative(uint16_t, bool, const std::string& precisionRaw) {
    (void)locateResourceBundle();
    parsePrecision(precisionRaw);
    notInThisBuild("serve-native");
}

void runMCP(const MCPCommand& command) {
    parsePrecision(command.precision);
    notInThisBuild("mcp");
}

}  // namespace qv::CLIActions
