#pragma once
// Writes the stratified benchmark corpus in one synchronous call: the procedural items of every
// bucket rendered from their ground-truth SVGs, the baseline fixtures found, and the manifest.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "services/benchmark/corpus_manifest.h"

namespace qv::CorpusBuilder {

// `corpusDir` is written as the manifest's corpus root, so callers pass an absolute folder.
// Counts below 1 build one item per bucket. External entries of an earlier manifest at
// `manifestURL` whose files still exist are carried over. Throws the file system's, renderer's or
// codec's error; the manifest is replaced only at the very end, atomically.
CorpusManifest buildCorpus(const std::filesystem::path& corpusDir, const std::filesystem::path& manifestURL,
                           const std::optional<std::filesystem::path>& existingFixturesDir,
                           int64_t perBucketCount);

}  // namespace qv::CorpusBuilder
