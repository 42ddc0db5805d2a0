/*
 * Finds the images a batch job converts: every input is made canonical, folders are scanned flat
 * or recursively, and each hit is collected once by its canonical path with a relative path that
 * may start with a folder label. The hits become BatchDiscoveredFile records, keepApart sorts them
 * by the NFC key and numbers any later file whose relative path or output name clashes, and the
 * helpers at the end map a file to its output folder and output paths. A read or permission error
 * ends a scan quietly instead of failing the job.
 */
#include "services/batch/batch_discovery.h"
#include "base/strings/strings.h"

#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <unordered_set>

namespace qv::BatchRunner {
namespace {

namespace fs = std::filesystem;

// Compares the text after the last dot, lower-cased, with the supported list, so "Photo.JPG"
// matches "jpg" while "a.png.txt" does not; a name with no extension is refused.
bool isSupportedImage(const fs::path& canonical) {
    const std::string suffix = canonical.extension().string();
    if (suffix.empty())
        return false;
    const std::string extension = strings::toLower(std::string_view(suffix).substr(1));
    return std::find(kSupportedImageExtensions.begin(), kSupportedImageExtensions.end(), extension) !=
           kSupportedImageExtensions.end();
}

// Exact, case-sensitive match, so "SVG_OUT" is still scanned.
bool isSkippedName(const std::string& name) {
    return std::find(kSkippedDirectoryNames.begin(), kSkippedDirectoryNames.end(), name) !=
           kSkippedDirectoryNames.end();
}

// Judged on the entry's own name before it is made canonical, so a visible link to a hidden target
// is still scanned.
bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// The error_code overload turns a failing check into false instead of an exception.
bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

struct Found {
    fs::path canonical;
    std::string relativePath;
};

class Collector {
  public:
    // The first visit wins: a canonical path seen before, such as a file named directly and also
    // found in a listed folder, or reached again through a link, is dropped, keeping the relative
    // path of its first visit in input order.
    void collect(const fs::path& canonical, std::string relativePath) {
        if (!seen_.insert(canonical.string()).second)
            return;
        found_.push_back({canonical, std::move(relativePath)});
    }
    // Moves the list out while the seen set stays, so it is called once, after all collecting.
    std::vector<Found> take() { return std::move(found_); }

  private:
    std::unordered_set<std::string> seen_;
    std::vector<Found> found_;
};

// prefix is the root's canonical path ending in '/', so stripping it from a found path leaves the
// part below the root.
void scanRecursively(const fs::path& root, const std::string& prefix, const fs::path& outputRoot,
                     Collector& collector, const std::string& label) {
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    // increment(error) rather than ++, so a failing step ends the scan instead of throwing.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return;
        const fs::path entry = it->path();
        if (isHidden(entry)) {
            // A hidden folder is never entered and a hidden file never collected.
            it.disable_recursion_pending();
            continue;
        }
        const fs::path canonical = canonicalURL(entry);
        // Folders are tested on their canonical path, so a link to the output folder is not
        // entered either; folders themselves are never collected.
        if (isFolder(canonical)) {
            if (isSkippedName(entry.filename().string()) || canonical == outputRoot)
                it.disable_recursion_pending();
            continue;
        }
        if (!isRegularFile(canonical) || !isSupportedImage(canonical))
            continue;
        const std::string path = canonical.string();
        // A link that resolves outside the root has no root prefix and falls back to its bare
        // name: root "/pics/" with target "/other/x.png" gives "x.png".
        std::string relative = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : canonical.filename().string();
        collector.collect(canonical, label.empty() ? relative : label + "/" + relative);
    }
}

// Only the folder's direct entries are examined; subfolders fail the regular-file test and are
// neither entered nor collected.
void scanFlat(const fs::path& root, Collector& collector, const std::string& label) {
    std::error_code error;
    fs::directory_iterator it(root, error);
    if (error)
        return;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return;
        if (isHidden(it->path()))
            continue;
        const fs::path canonical = canonicalURL(it->path());
        if (!isRegularFile(canonical) || !isSupportedImage(canonical))
            continue;
        const std::string name = canonical.filename().string();
        collector.collect(canonical, label.empty() ? name : label + "/" + name);
    }
}

// Folder labels in input order; a name already given gets "-2", "-3", ...
std::vector<std::string> folderLabels(const std::vector<fs::path>& folderInputs) {
    std::set<std::string> used;
    std::vector<std::string> labels;
    for (const fs::path& folder : folderInputs) {
        const std::string name = canonicalURL(folder).filename().string();
        std::string label = name;
        // Each retry builds from the bare name, so three folders called imgs become imgs, imgs-2
        // and imgs-3.
        for (int n = 2; used.count(label); ++n)
            label = name + "-" + std::to_string(n);
        used.insert(label);
        labels.push_back(label);
    }
    return labels;
}

std::string parentOf(const std::string& relativePath) {
    const std::size_t slash = relativePath.rfind('/');
    // Empty for a top-level file, whose outputs then go straight into outputDir.
    return slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
}

BatchDiscoveredFile describe(const Found& found) {
    return {found.canonical, found.relativePath, parentOf(found.relativePath), found.canonical.stem().string()};
}

// "dir/a.png" as "dir/a-<n>.png", stem "a-<n>".
BatchDiscoveredFile numbered(const BatchDiscoveredFile& file, int n) {
    BatchDiscoveredFile renamed = file;
    const std::string suffix = "-" + std::to_string(n);
    renamed.stem = file.stem + suffix;
    const std::string extension = file.inputURL.extension().string();
    const std::string name = renamed.stem + extension;
    // The extension keeps its case: "dir/A.PNG" numbered 3 becomes "dir/A-3.PNG" with stem "A-3".
    renamed.relativePath = file.relativeDirectory.empty() ? name : file.relativeDirectory + "/" + name;
    return renamed;
}

bool sortsBefore(const BatchDiscoveredFile& a, const BatchDiscoveredFile& b) {
    return relativePathSortKey(a.relativePath) < relativePathSortKey(b.relativePath);
}

// Files that differ only by extension share this key: "dir/a.png" and "dir/a.jpg" both give
// "dir/a", because their outputs would carry the same names.
std::string outputKey(const BatchDiscoveredFile& file) {
    return file.relativeDirectory + "/" + file.stem;
}

// Two files must never share outputs, a manifest item or a cache record: the later of two equal
// relative paths or output names is numbered, with a number no discovered file uses. Done in
// sorted order, so the names are the same in every run over the same files.
void keepApart(std::vector<BatchDiscoveredFile>& files) {
    // Sorting first makes "later" mean later by relative path rather than by input; stable, so
    // equal keys keep collection order.
    std::stable_sort(files.begin(), files.end(), sortsBefore);
    std::set<std::string> discoveredPaths;
    std::set<std::string> discoveredOutputs;
    // Every original path and output key is reserved, so a number never lands on another file's
    // name: with a-2.png, a.jpg and a.png, the sorted order is a-2.png, a.jpg, a.png, and a.png
    // becomes a-3.png.
    for (const auto& file : files) {
        discoveredPaths.insert(file.relativePath);
        discoveredOutputs.insert(outputKey(file));
    }
    std::set<std::string> takenPaths;
    std::set<std::string> takenOutputs;
    bool renamedAny = false;
    for (auto& file : files) {
        if (takenPaths.count(file.relativePath) || takenOutputs.count(outputKey(file))) {
            BatchDiscoveredFile candidate;
            // Ends because only finitely many names are reserved.
            for (int n = 2;; ++n) {
                candidate = numbered(file, n);
                if (!discoveredPaths.count(candidate.relativePath) && !takenPaths.count(candidate.relativePath) &&
                    !discoveredOutputs.count(outputKey(candidate)) && !takenOutputs.count(outputKey(candidate)))
                    break;
            }
            file = candidate;
            renamedAny = true;
        }
        takenPaths.insert(file.relativePath);
        takenOutputs.insert(outputKey(file));
    }
    // Numbered names can sort elsewhere, so the list is sorted again.
    if (renamedAny)
        std::stable_sort(files.begin(), files.end(), sortsBefore);
}

}  // namespace

// Falls back in stages: the lexically normal input when the absolute path fails, and the absolute
// normal path when resolving links fails.
fs::path canonicalURL(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (error)
        return path.lexically_normal();
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error)
        return absolute;
    // A trailing separator names the same folder; drop it so paths compare equal.
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
        resolved = resolved.parent_path();
    return resolved;
}

std::string relativePathSortKey(const std::string& relativePath) {
    // utf8proc_NFC gives null for text that is not valid UTF-8, and the raw bytes are then the
    // key; otherwise its allocated result is copied and freed, so "é" written as e plus a
    // combining accent sorts with the precomposed form.
    utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(relativePath.c_str()));
    if (!composed)
        return relativePath;
    std::string key(reinterpret_cast<char*>(composed));
    std::free(composed);
    return key;
}

std::vector<BatchDiscoveredFile> discoverFiles(const std::vector<fs::path>& inputs, bool recursive,
                                               const fs::path& outputDir) {
    // Canonical, so it compares equal to the canonical folders met while scanning.
    const fs::path outputRoot = canonicalURL(outputDir);
    std::vector<fs::path> folderInputs;
    // Folder inputs are counted first because labels are used only when there are two or more.
    for (const fs::path& input : inputs)
        if (isFolder(input))
            folderInputs.push_back(input);
    const bool labelled = folderInputs.size() >= 2;
    const std::vector<std::string> labels = folderLabels(folderInputs);

    Collector collector;
    std::size_t folderIndex = 0;
    for (const fs::path& input : inputs) {
        // Tested on the raw input exactly as in the count above, so folderIndex stays aligned with
        // labels even when a folder is skipped further down.
        const bool countedAsFolder = isFolder(input);
        const std::string label = countedAsFolder && labelled ? labels[folderIndex] : std::string();
        if (countedAsFolder)
            ++folderIndex;
        const fs::path canonical = canonicalURL(input);
        std::error_code error;
        // An input that does not exist is dropped without an error.
        if (!fs::exists(canonical, error))
            continue;
        if (isFolder(canonical)) {
            if (canonical == outputRoot || isSkippedName(canonical.filename().string()))
                continue;
            if (recursive) {
                const std::string root = canonical.string();
                // The slash is added unless the path already ends in one, as the filesystem root
                // does.
                scanRecursively(canonical, root.back() == '/' ? root : root + "/", outputRoot, collector, label);
            } else {
                scanFlat(canonical, collector, label);
            }
        } else if (isRegularFile(canonical) && isSupportedImage(canonical)) {
            // A file named directly gets only its file name, never a label, even when folders are
            // labelled.
            collector.collect(canonical, canonical.filename().string());
        }
    }

    std::vector<BatchDiscoveredFile> files;
    for (const Found& found : collector.take())
        files.push_back(describe(found));
    keepApart(files);
    return files;
}

fs::path outputFolder(const BatchDiscoveredFile& file, const BatchJobOptions& options) {
    return file.relativeDirectory.empty() ? options.outputDir : options.outputDir / file.relativeDirectory;
}

std::vector<fs::path> resolvedOutputURLs(const BatchDiscoveredFile& file, const BatchJobOptions& options) {
    const fs::path folder = outputFolder(file, options);
    std::vector<fs::path> outputs;
    for (const BatchOutputFormat format : options.conversion.formats)
        outputs.push_back(folder / BatchOutputFormats::filename(format, file.stem));
    return outputs;
}

}  // namespace qv::BatchRunner
