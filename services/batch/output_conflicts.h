#pragma once
// Outputs that would destroy something: no file of a run may be written over one of its inputs,
// over its manifest or digest cache, or over another file's output.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "services/batch/batch_discovered_file.h"
#include "services/batch/batch_job_options.h"

namespace qv::BatchRunner {

// The run's own files, which no output may replace.
struct RunFiles {
    std::filesystem::path manifest;
    std::filesystem::path cache;
};

// Throws BatchRunnerError (invalid option) when the manifest or the cache would replace one of the
// files, or each other; before anything is written.
void checkRunFiles(const RunFiles& run, const std::vector<BatchDiscoveredFile>& files);

// By relative path, the files whose outputs must not be written, with the reason. Of two files
// claiming one output the later in the list fails; a file whose output is an input always does.
std::map<std::string, std::string> outputConflicts(const std::vector<BatchDiscoveredFile>& files,
                                                   const BatchJobOptions& options, const RunFiles& run);

}  // namespace qv::BatchRunner
