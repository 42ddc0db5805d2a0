/*
 * Finds, before a run writes anything, outputs that would land on an input, on the run's manifest
 * or digest cache, or on another file's output. Every path is reduced to its canonical string and
 * compared as a map key. Inputs are indexed once by canonical path, and the path as given is kept
 * for messages. checkRunFiles throws at the first clash among the run's own files. outputConflicts
 * walks the files in list order and records one reason for each file that fails.
 */
#include "services/batch/output_conflicts.h"

#include "services/batch/batch_discovery.h"
#include "services/batch/batch_runner_error.h"

namespace qv::BatchRunner {
namespace {

namespace fs = std::filesystem;

// Paths compare by their canonical form, so "in/../in/x.png" and a link to it are x.png too.
std::map<std::string, std::string> inputsByCanonicalPath(const std::vector<BatchDiscoveredFile>& files) {
    std::map<std::string, std::string> inputs;
    // emplace keeps the first entry, so when two inputs share a canonical form, messages name the
    // first one.
    for (const BatchDiscoveredFile& file : files) inputs.emplace(canonicalURL(file.inputURL).string(), file.inputURL.string());
    return inputs;
}

}  // namespace

void checkRunFiles(const RunFiles& run, const std::vector<BatchDiscoveredFile>& files) {
    const auto inputs = inputsByCanonicalPath(files);
    const std::string manifest = canonicalURL(run.manifest).string();
    const std::string cache = canonicalURL(run.cache).string();
    if (const auto input = inputs.find(manifest); input != inputs.end())
        throw BatchRunnerError::invalidOption("The manifest " + run.manifest.string() +
                                              " would overwrite the input " + input->second + ".");
    // This is tested after the input check, so a manifest that is both an input and the cache
    // reports the input.
    if (manifest == cache)
        throw BatchRunnerError::invalidOption("The manifest " + run.manifest.string() +
                                              " would overwrite the digest cache.");
}

std::map<std::string, std::string> outputConflicts(const std::vector<BatchDiscoveredFile>& files,
                                                   const BatchJobOptions& options, const RunFiles& run) {
    const auto inputs = inputsByCanonicalPath(files);
    const std::map<std::string, std::string> runFiles{{canonicalURL(run.manifest).string(), "the manifest"},
                                                      {canonicalURL(run.cache).string(), "the digest cache"}};
    std::map<std::string, std::string> claimedBy;  // canonical output path -> relative path
    std::map<std::string, std::string> conflicts;
    for (const BatchDiscoveredFile& file : files) {
        std::string reason;
        std::vector<std::string> claims;
        for (const fs::path& output : resolvedOutputURLs(file, options)) {
            const std::string canonical = canonicalURL(output).string();
            // The checks go in this order: an input, then a run file, then an output claimed
            // earlier. The first match becomes the reason.
            if (const auto input = inputs.find(canonical); input != inputs.end())
                reason = "Output " + output.string() + " would overwrite the input " + input->second + ".";
            else if (const auto own = runFiles.find(canonical); own != runFiles.end())
                reason = "Output " + output.string() + " would overwrite " + own->second + ".";
            else if (const auto other = claimedBy.find(canonical); other != claimedBy.end())
                reason = "Output " + output.string() + " is also an output of " + other->second + ".";
            // A file stops at its first clashing output, so it carries exactly one reason.
            if (!reason.empty())
                break;
            claims.push_back(canonical);
        }
        if (!reason.empty()) {
            conflicts.emplace(file.relativePath, std::move(reason));
            continue;
        }
        // Only a file with no clash claims its outputs, so a rejected file never blocks a later
        // one. For example, if a.png and b.png both map to out/x.svg, a claims it and b fails. Had
        // a already failed on an input, b would get x.svg.
        for (std::string& claim : claims) claimedBy.emplace(std::move(claim), file.relativePath);
    }
    return conflicts;
}

}  // namespace qv::BatchRunner
