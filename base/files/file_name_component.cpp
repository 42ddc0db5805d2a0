/*
 * Cuts a name to what follows its last slash or backslash, drops control bytes, then strips
 * leading dots.
 */
#include "base/files/file_name_component.h"

namespace qv::Files {

std::string safeFileNameComponent(std::string_view name) {
    const std::size_t lastSeparator = name.find_last_of("/\\");
    const std::string_view component =
        lastSeparator == std::string_view::npos ? name : name.substr(lastSeparator + 1);
    std::string safe;
    for (char c : component) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 names come through whole.
        if (byte >= 0x20 && byte != 0x7f)
            safe += c;
    }
    // "x/../.env" gives "env". A name made only of dots has no other character, so npos erases all
    // of it and ".." becomes empty.
    safe.erase(0, safe.find_first_not_of('.'));
    return safe;
}

}  // namespace qv::Files
