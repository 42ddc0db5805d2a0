/*
 * Joins the CLI and library version macros into one string, built once in a function-local static.
 */
#include "cli/version_text.h"

#include "vec/include/quorvel_vec_version.h"

namespace qv::cli {

const std::string& rootVersionText() {
    static const std::string text = QV_CLI_VERSION " (quorvel-vec " QV_VEC_VERSION_TEXT ")";
    return text;
}

}  // namespace qv::cli
