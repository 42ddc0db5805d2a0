#pragma once

#include <string>
#include <string_view>

namespace qv::ShellText {

// The word as one POSIX shell word that expands to nothing else: single quotes around it, each
// apostrophe closing the quote, escaped, and reopening it. Safe to paste whatever the word holds.
std::string singleQuoted(std::string_view word);

}  // namespace qv::ShellText
