/*
 * Finds the home folder from $HOME or the password database, and uses it to expand a leading
 * tilde.
 */
#include "base/files/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qv::HomeFolder {

std::filesystem::path path() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit (-1); 16384 bytes is used then.
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A call that succeeds but finds no entry leaves found null, so both conditions are checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::filesystem::path expandingTilde(const std::string& path) {
    // Forms like "~name" come back unchanged; only "~" and "~/..." expand.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const std::filesystem::path home = HomeFolder::path();
    if (home.empty())
        return path;
    // With HOME=/home/u, "~/a" gives "/home/u/a" and "~" gives "/home/u".
    return home.string() + path.substr(1);
}

}  // namespace qv::HomeFolder
