#pragma once
// One file's outputs on their way to disk: each is staged (written and flushed under a temporary
// name) as soon as it exists, on whichever thread made it, so the disk's confirmations overlap the
// slower formats still rendering; all are put in place together once the whole conversion has
// succeeded. Outputs never put in place are removed again.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/export/batch_output_format.h"
#include "base/files/atomic_file.h"

namespace qv::BatchRunner {

class OutputStager {
  public:
    explicit OutputStager(std::filesystem::path folder);

    // Safe from several threads at once. A name staged twice keeps its first bytes (a format
    // repeated in a job renders the same bytes each time). Throws what the write throws.
    void stage(const std::string& filename, const std::vector<std::uint8_t>& data);
    // Stages side by side whatever is not staged yet, then puts the files in place in list order;
    // the paths written, one per artifact. The first failure in list order is thrown.
    std::vector<std::string> commit(const std::vector<RenderedArtifact>& artifacts);

  private:
    std::filesystem::path folder_;
    std::mutex lock_;
    std::map<std::string, Files::StagedFile> staged_;
};

}  // namespace qv::BatchRunner
