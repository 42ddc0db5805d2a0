// The trace-only module's entry: facetor's body and nothing else, so the module links image
// decoding and the tracer alone. The executable runs no other body from it.
#include "base/imaging/buffer_reuse.h"
#include "cli/command_bodies.h"

namespace {

constexpr qv::cli::CommandBodies kBodies{.runFacetor = &qv::CLIActions::runFacetor};

}  // namespace

extern "C" __attribute__((visibility("default"))) const qv::cli::CommandBodies* qv_cli_command_bodies() {
    // As the command module's entry: image work follows.
    qv::BufferReuse::keepFreedImageBuffers();
    return &kBodies;
}
