#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::Files {

// An output written and flushed to disk under a fresh temporary name beside its target, put in
// place by commit(). One that is never committed is removed again, so a failure leaves any
// earlier file whole and no partial output behind. Several can be staged at once (their flushes
// overlap) and committed together once all of them exist.
class StagedFile {
  public:
    // Creates the target's folder (with missing parents) and the flushed temporary file. A path
    // that names a folder ("out/", or an existing folder) is refused before anything is created.
    // Throws std::system_error naming the path.
    StagedFile(const std::filesystem::path& target, std::string_view bytes);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    // Renames the temporary file over the target; throws std::system_error naming it.
    void commit();

  private:
    std::filesystem::path target_;
    std::string temporary_;  // empty once committed or moved from
};

// Stages the bytes and commits them at once.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qv::Files
