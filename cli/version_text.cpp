#include "cli/version_text.h"

#include "core/vec_bridge/ferrox_vec_bridge.h"

namespace qv::cli {

const std::string& rootVersionText() {
    static const std::string text =
        std::string(QV_CLI_VERSION) + " (quorvel-vec " + FerroxVecBridge::version() + ")";
    return text;
}

}  // namespace qv::cli
