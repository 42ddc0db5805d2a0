#pragma once
// Turning the paths a job names (image files and folders, in any mix) into one sorted list of
// image files, each with the relative path that files its outputs, manifest entry and cache entry,
// and mapping a found file to the outputs a job writes for it.

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "services/batch/batch_discovered_file.h"
#include "services/batch/batch_job_options.h"

namespace qv::BatchRunner {

// Lower-case extensions of the images a job converts.
inline constexpr std::array<std::string_view, 7> kSupportedImageExtensions = {"png", "jpg",  "jpeg", "webp",
                                                                             "tif", "tiff", "bmp"};
// Output folders of earlier runs, never scanned for inputs.
inline constexpr std::array<std::string_view, 2> kSkippedDirectoryNames = {"svg_out", "quorvel_out"};

// Absolute, "." and ".." removed, then every symbolic link resolved (as far as the path exists).
std::filesystem::path canonicalURL(const std::filesystem::path& path);

// Files named directly and images found in folders (all levels when recursive, hidden names and
// the skipped folder names left out, the output folder never entered), each canonical file once.
// With two or more folder inputs every found file's relative path starts with its folder's name.
// Equal relative paths, and equal output names (relative directory plus stem), are kept apart:
// later ones get "-2", "-3", ... before the extension (folder labels "imgs", "imgs-2"; files
// "a.png", "a-2.png" with stem "a-2"). Sorted by the code points of the NFC form of the relative
// path (bytes for names that are not UTF-8). Never fails: what cannot be read is left out.
std::vector<BatchDiscoveredFile> discoverFiles(const std::vector<std::filesystem::path>& inputs, bool recursive,
                                               const std::filesystem::path& outputDir);

// One output per entry of options.conversion.formats, in order: outputDir (plus the relative directory) /
// the format's file name for the stem.
std::vector<std::filesystem::path> resolvedOutputURLs(const BatchDiscoveredFile& file, const BatchJobOptions& options);

// The folder a file's outputs go to: outputDir, plus its relative directory when it has one.
std::filesystem::path outputFolder(const BatchDiscoveredFile& file, const BatchJobOptions& options);

// The key relative paths sort by: their NFC form when they are UTF-8, else their bytes.
std::string relativePathSortKey(const std::string& relativePath);

}  // namespace qv::BatchRunner
