// Commands whose work lives in subsystems this build does not have yet. Each checks what it can
// check from its options, as the finished command would, and then fails with a clear message.

#include "cli/cli_actions.h"
#include "cli/cli_failure.h"
#include "cli/option_parsing.h"
#include "cli/resource_location.h"

namespace qv::CLIActions {
namespace {

[[noreturn]] void notInThisBuild(const std::string& command) {
    throw CLIFailure::usage("The " + command + " command is not available in this build yet.");
}

}  // namespace

void runBatch(const BatchCommand& command) {
    (void)locateResourceBundle();
    parseTraceMode(command.mode);
    parsePrecision(command.precision);
    parsePhysicalWidthAndUnits(command.widthMm, command.widthIn, command.dxfVersion);
    parseMinSSIM(command.minSsim);
    notInThisBuild("batch");
}

void runServeNative(uint16_t, bool, const std::string& precisionRaw) {
    (void)locateResourceBundle();
    parsePrecision(precisionRaw);
    notInThisBuild("serve-native");
}

}  // namespace qv::CLIActions
