/*
 * Stages outputs under temporary names as they are rendered, then commits them in one pass once
 * the conversion has succeeded. staged_ holds the pending files by name and is guarded by lock_.
 * stage and commit hold the lock only around map access, so the file writes themselves run
 * unlocked and side by side.
 */
#include "services/batch/output_stager.h"

#include <string_view>

#include "engine/export/side_by_side.h"

namespace qv::BatchRunner {

OutputStager::OutputStager(std::filesystem::path folder) : folder_(std::move(folder)) {}

void OutputStager::stage(const std::string& filename, const std::vector<std::uint8_t>& data) {
    {
        std::lock_guard guard(lock_);
        if (staged_.contains(filename))
            return;
    }
    // This write runs outside the lock. If two threads stage one name at once, both write and
    // try_emplace keeps whichever entry was inserted first, dropping the other StagedFile.
    Files::StagedFile file(folder_ / filename,
                           std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    std::lock_guard guard(lock_);
    staged_.try_emplace(filename, std::move(file));
}

std::vector<std::string> OutputStager::commit(const std::vector<RenderedArtifact>& artifacts) {
    std::vector<const RenderedArtifact*> unstaged;
    {
        std::lock_guard guard(lock_);
        for (const RenderedArtifact& artifact : artifacts)
            if (!staged_.contains(artifact.filename))
                unstaged.push_back(&artifact);
    }
    for (const std::exception_ptr& failure : runSideBySide(unstaged.size(), [&](std::size_t i) {
             stage(unstaged[i]->filename, unstaged[i]->data);
         }))
        if (failure)
            std::rethrow_exception(failure);

    std::vector<std::string> written;
    std::lock_guard guard(lock_);
    for (const RenderedArtifact& artifact : artifacts) {
        const auto it = staged_.find(artifact.filename);
        if (it != staged_.end()) {
            it->second.commit();
            staged_.erase(it);
        }
        // A name committed earlier in this list is no longer in staged_. A repeated format
        // therefore yields its path again without a second commit.
        written.push_back((folder_ / artifact.filename).string());
    }
    return written;
}

}  // namespace qv::BatchRunner
