// The runner's lookups: where the corpus lies, which checkpoint can be trusted, where a
// comparator's SVG is, a label made safe for a file name, and the process's resident memory.
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "services/benchmark/corpus_paths.h"
#include "services/benchmark/corpus_runner.h"
#include "services/benchmark/number_text.h"
#include "base/files/regular_file.h"
#include "base/regex/regex.h"

namespace qv::CorpusRunner {
namespace {

namespace fs = std::filesystem;

using CorpusPaths::existsQuietly;

// A checkpoint holds one image's record, a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxCheckpointBytes = 16u << 20;

// Checkpoints may be edited or copied from elsewhere; their paths are joined to the run's folders.
bool hasContainedPaths(const CorpusImageResult& record) {
    if (!CorpusPaths::isContainedRelativePath(record.filename))
        return false;
    if (record.diffHeatmapPath && !CorpusPaths::isContainedRelativePath(*record.diffHeatmapPath))
        return false;
    // Each mode result is checked, comparators included, since every svgPath is later joined to
    // the output folder.
    for (const auto& [mode, result] : record.modeResults) {
        if (!CorpusPaths::isContainedRelativePath(result.svgPath))
            return false;
    }
    return true;
}

}  // namespace

fs::path resolveCorpusRoot(const CorpusManifest& manifest, const fs::path& manifestURL) {
    const fs::path candidate(manifest.corpusRoot);
    const fs::path manifestFolder = manifestURL.parent_path();
    // With no entries there is no file to probe with.
    if (manifest.entries.empty())
        return manifestFolder;
    // Only the first entry is probed; the others are not checked here.
    const std::string& probe = manifest.entries.front().filename;
    // The corpus root is used as written, so a relative one resolves against the working
    // directory, not the manifest's folder.
    if (existsQuietly(candidate / probe))
        return candidate;
    if (existsQuietly(manifestFolder / "corpus" / probe))
        return manifestFolder / "corpus";
    return manifestFolder;
}

std::optional<CorpusImageResult> loadCheckpointIfValid(const fs::path& checkpointURL, const fs::path& outDir,
                                                       bool enabled) {
    if (!enabled)
        return std::nullopt;
    CorpusImageResult record;
    try {
        // Any std::exception from reading, parsing or converting is caught below, so an unusable
        // checkpoint just means the image is done again.
        record = nlohmann::json::parse(Files::readRegularFile(checkpointURL, kMaxCheckpointBytes))
                     .get<CorpusImageResult>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!hasContainedPaths(record))
        return std::nullopt;
    // Results whose SVG is gone from disk are dropped, so planImage sees those modes as pending
    // and converts them again. The rest of the record, its error included, is kept.
    std::erase_if(record.modeResults,
                  [&outDir](const auto& item) { return !existsQuietly(outDir / item.second.svgPath); });
    return record;
}

std::optional<fs::path> resolveExternalSVG(const std::optional<fs::path>& folder,
                                           const CorpusManifestEntry& entry) {
    if (!folder)
        return std::nullopt;
    // The id is tried before the stem. E.g. for id a1 and file sub/cat.png, a1.svg is tried, then
    // cat.svg.
    const fs::path byID = *folder / (entry.id + ".svg");
    if (existsQuietly(byID))
        return byID;
    const fs::path byStem = *folder / (fs::path(entry.filename).filename().stem().string() + ".svg");
    if (existsQuietly(byStem))
        return byStem;
    return std::nullopt;
}

std::string sanitizeLabel(const std::string& label) {
    // The Unicode classes keep non-ASCII letters, marks and digits. The pattern has no quantifier,
    // so each match is one character.
    static const Regex kUnsafe(R"([^\p{L}\p{M}\p{N}_-])");
    std::string safe;
    std::size_t copied = 0;
    // Copies the text between matches and puts one "_" for each match. E.g. "my tool/v2" becomes
    // "my_tool_v2".
    for (const RegexMatch& match : kUnsafe.findAll(label)) {
        safe.append(label, copied, match.start - copied);
        safe += '_';
        copied = match.end;
    }
    // Appends the tail after the last match; with no match the label comes back unchanged.
    return safe + label.substr(copied);
}

double currentResidentMemoryMB() {
    // The second field of /proc/self/statm is the resident set in pages; the first is read only to
    // reach it. Where that file does not exist the read fails and 0 is returned.
    std::ifstream statm("/proc/self/statm");
    long long totalPages = 0;
    long long residentPages = 0;
    if (!(statm >> totalPages >> residentPages))
        return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return 0;
    constexpr double kBytesPerMiB = 1024.0 * 1024.0;
    // E.g. 25600 resident pages of 4096 bytes give 104857600 bytes, which is 100.00 MiB.
    return NumberText::roundedHalfAway(
        static_cast<double>(residentPages) * static_cast<double>(pageSize) / kBytesPerMiB, 2);
}

}  // namespace qv::CorpusRunner
