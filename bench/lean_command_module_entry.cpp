// The entry of the start-up benchmark's yardstick module: facetor's body and nothing else, the
// bodies the executable carries, so a copy of the executable beside it, under the command
// module's name, is a build without the model, text recognition or network client.
#include "cli/command_module.h"

extern "C" __attribute__((visibility("default"))) const qv::cli::CommandBodies* qv_cli_command_bodies() {
    return &qv::cli::facetorBodies();
}
