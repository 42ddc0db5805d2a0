// The entry of the start-up benchmark's yardstick module: facetor's body and nothing else, so a
// copy of the executable beside it, under the command module's name, is a build without the
// model, text recognition or network client.
#include "base/imaging/buffer_reuse.h"
#include "cli/command_bodies.h"

extern "C" __attribute__((visibility("default"))) const qv::cli::CommandBodies* qv_cli_command_bodies() {
    // As the command module's entry: image work follows.
    qv::BufferReuse::keepFreedImageBuffers();
    static const qv::cli::CommandBodies bodies = [] {
        qv::cli::CommandBodies facetorAlone{};
        facetorAlone.runFacetor = &qv::CLIActions::runFacetor;
        return facetorAlone;
    }();
    return &bodies;
}
