#pragma once
// Where pasted, captured and dropped images wait to be traced: the user's runtime folder for the
// program (AppFolders::runtimeFolder()), open to the user alone, with each image under a random
// name that is created exclusively, so another user can neither read it nor plant a file or a
// link there.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace qv::PrivateImages {

// The folder, created with mode 0700 when missing (its parents as usual). An existing one must be
// a real folder of this user (not a symbolic link), and is narrowed to 0700. Throws
// std::system_error naming the folder.
std::filesystem::path folder();

// `prefix` + 8 random upper-case hexadecimal digits + ".png" in the folder, a name no entry has.
std::filesystem::path freshName(std::string_view prefix);

// A new file of that form holding the bytes, created with O_EXCL and O_NOFOLLOW, mode 0600. A
// failed write leaves no file. Throws std::system_error with the file system's message.
std::filesystem::path writeNew(std::string_view prefix, std::span<const std::uint8_t> bytes);

}  // namespace qv::PrivateImages
