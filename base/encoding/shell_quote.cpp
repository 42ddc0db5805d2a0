/*
 * Wraps a word in single quotes and splices each apostrophe out as '\'' so the shell joins the
 * pieces again.
 */
#include "base/encoding/shell_quote.h"

namespace qv::ShellText {

std::string singleQuoted(std::string_view word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace qv::ShellText
