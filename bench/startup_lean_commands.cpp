// The yardstick for the command module's start-up: a command module that holds the facetor body
// and nothing else, so no model, text recognition or network client at all. The start-up
// benchmark puts it beside a copy of the executable under the real module's name; every other
// body is left out, and the benchmark runs none.
#include "base/imaging/buffer_reuse.h"
#include "cli/command_bodies.h"

namespace {

constexpr qv::cli::CommandBodies kBodies{.runFacetor = &qv::CLIActions::runFacetor};

}  // namespace

extern "C" __attribute__((visibility("default"))) const qv::cli::CommandBodies* qv_cli_command_bodies() {
    qv::BufferReuse::keepFreedImageBuffers();
    return &kBodies;
}
