#pragma once
// Model actors over scripted checkpoints written into a test's scratch folder, for the actor's
// own tests and for those of the decoder made of it.

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/actor/tessaly_svg_actor.h"
#include "model/prompt/prompt_embeddings.h"
#include "model/sampling/sampling_settings.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/tests/scripted_checkpoint.h"

namespace qv::model::testing {

// Snapshots in folders of the test's own, counted as they are looked up.
class FolderSource : public CheckpointSource {
  public:
    std::string repositoryID(MLXModelPrecision precision) const override {
        return precision == MLXModelPrecision::q8 ? "quorvel-test/scripted-q8" : "quorvel-test/scripted-bf16";
    }
    std::optional<std::filesystem::path> completeSnapshot(MLXModelPrecision precision) const override {
        ++lookups;
        const auto it = folders.find(precision);
        if (it == folders.end() || !std::filesystem::exists(it->second / "model.safetensors"))
            return std::nullopt;
        return it->second;
    }
    // The folder's own "config.json", as the hub source reads it, so a test may edit it.
    TessalySVGModelConfig readConfig(const std::filesystem::path& snapshot) const override {
        for (const auto& [precision, folder] : folders)
            if (folder == snapshot)
                return TessalySVGModelConfig::load(snapshot);
        throw std::runtime_error("unknown snapshot");
    }

    std::map<MLXModelPrecision, std::filesystem::path> folders;
    mutable int lookups = 0;
};

inline std::vector<std::uint8_t> whiteCanvas() {
    return std::vector<std::uint8_t>(prompt_layout::kCanvasBytes, 255);
}

// Three rows as a best-of-N caller sets them: greedy, then two sampled rows seeded 11 and 29.
inline const std::vector<SamplingSettings>& threeCandidateRows() {
    static const std::vector<SamplingSettings> rows{{"greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt},
                                                    {"low_temp", 0.25f, 0.95f, 0, 1.0f, 11},
                                                    {"balanced", 0.5f, 0.92f, 0, 1.05f, 29}};
    return rows;
}

class Actor : public ScratchDirectory {
  protected:
    // An actor at `precision` whose source holds scripted checkpoints of the `present` precisions.
    std::shared_ptr<TessalySVGActor> actorWith(MLXModelPrecision precision,
                                               std::initializer_list<MLXModelPrecision> present) {
        source_ = std::make_shared<FolderSource>();
        for (MLXModelPrecision p : present) {
            const std::filesystem::path folder = dir_ / (p == MLXModelPrecision::q8 ? "q8" : "bf16");
            if (!std::filesystem::exists(folder))
                writeScriptedCheckpoint(folder, p);
            source_->folders[p] = folder;
        }
        return TessalySVGActor::create(precision, source_);
    }
    std::shared_ptr<FolderSource> source_;
};

}  // namespace qv::model::testing
