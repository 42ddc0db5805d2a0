#include "base/imaging/buffer_reuse.h"
#include "cli/command_module.h"

namespace qv::cli {

const CommandBodies& facetorBodies() {
    static const CommandBodies bodies = [] {
        // As the command module's entry does: image work follows.
        BufferReuse::keepFreedImageBuffers();
        CommandBodies carried{};
        carried.runFacetor = &CLIActions::runFacetor;
        return carried;
    }();
    return bodies;
}

}  // namespace qv::cli
