/*
 * Checks text against the two shapes hub names take: a repository id, split at its first slash
 * into two name parts, and a commit hash. Both checks look only at length and at each character,
 * and never touch a URL or a path.
 */
#include "model/checkpoint/hub_names.h"

#include <algorithm>

namespace qv::model {
namespace {

// Hub repository and owner names never exceed this length; longer text is not a name.
constexpr std::size_t kMaxNamePart = 96;
constexpr std::size_t kRevisionDigits = 40;

// Any part containing "..", and not only ".." itself, is refused, so "a..b" and "..." fail while
// "a.b" passes; the length and dot tests run before the character scan.
bool isNamePart(std::string_view part) {
    if (part.empty() || part.size() > kMaxNamePart || part == "." || part == ".." ||
        part.find("..") != std::string_view::npos)
        return false;
    return std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

}  // namespace

// Only the first slash splits the id, so "a/b/c" leaves "b/c" as the name, which the character set
// then refuses because it has no slash.
bool isValidRepoID(std::string_view repoID) {
    const auto slash = repoID.find('/');
    if (slash == std::string_view::npos)
        return false;
    return isNamePart(repoID.substr(0, slash)) && isNamePart(repoID.substr(slash + 1));
}

bool isValidRevision(std::string_view revision) {
    // Upper- and lower-case hex digits are both accepted, so a mixed-case hash passes as it is.
    return revision.size() == kRevisionDigits && std::all_of(revision.begin(), revision.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace qv::model
