#include "app/viewmodels/watch_outputs.h"

#include <algorithm>

#include "base/encoding/sha256.h"
#include "base/encoding/utc_timestamp.h"
#include "base/files/atomic_file.h"
#include "base/strings/strings.h"
#include "engine/conversion/machine_presets.h"
#include "engine/export/batch_artifact_renderer.h"
#include "engine/export/native_exporters.h"
#include "services/batch/batch_discovery.h"
#include "services/batch/batch_runner.h"

namespace qv::app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCutReadyPreset = "cut-ready";
constexpr const char* kScreenprintPreset = "screenprint_dtf";

std::string normalisedPreset(const WatchRecipe& recipe) {
    return recipe.presetID ? strings::toLower(strings::trim(*recipe.presetID)) : std::string();
}

// Where the image sits below the watched folder, and the names its outputs take.
struct WatchedFileNames {
    std::string relativePath;       // the manifest's key
    std::string relativeDirectory;  // the output subfolder, "" for the base folder
    std::string stem;
};

// The files of the source's folder whose stems begin with the source's: the only ones whose
// numbering can meet its own, so discovery over them names it as discovery over the whole folder
// does, without looking at every image of a large folder.
std::vector<fs::path> namesakes(const fs::path& source) {
    const std::string stem = source.stem().string();
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(source.parent_path(), error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!name.starts_with('.') && entries->path().stem().string().starts_with(stem))
            files.push_back(entries->path());
    }
    return files;
}

// Below the root by its path; a source outside the root is filed under its own name. Within its
// folder, the batch runner's discovery tells its numbered stem apart from a sibling's.
WatchedFileNames namesOf(const fs::path& root, const fs::path& source, const std::string& title,
                         const fs::path& outputFolder) {
    std::string prefix = root.string();
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    const std::string path = source.string();
    const std::string relative = path.starts_with(prefix) ? path.substr(prefix.size()) : source.filename().string();
    WatchedFileNames names;
    const std::size_t slash = relative.rfind('/');
    names.relativeDirectory = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    if (names.relativeDirectory == ".")
        names.relativeDirectory.clear();
    names.relativePath = relative;
    names.stem = title;
    for (const BatchDiscoveredFile& sibling : BatchRunner::discoverFiles(namesakes(source), false, outputFolder))
        if (sibling.inputURL == source) {
            names.stem = sibling.stem;
            names.relativePath = (names.relativeDirectory.empty() ? "" : names.relativeDirectory + "/") +
                                 sibling.relativePath;
            break;
        }
    return names;
}

std::vector<BatchOutputFormat> batchFormats(const WatchRecipe& recipe) {
    std::vector<BatchOutputFormat> formats;
    for (const std::string& word : recipe.orderedBatchFormats())
        if (const auto format = BatchOutputFormats::fromRawValue(word))
            formats.push_back(*format);
    return formats;
}

// The machine preset's own preparation of the drawing, with the options a watch gives every
// preset.
std::string presetPreview(const std::string& svg, const std::string& presetID, bool includeRegMarks) {
    PresetSpec spec;
    spec.presetId = presetID;
    spec.units = presetDefaultUnits(presetID);
    spec.includeUnderbase = true;
    spec.chokePt = 0.5;
    spec.trapPt = 0;
    spec.includeRegistrationMarks = includeRegMarks;
    spec.variant = "journal";
    return NativeExporters::applyPreset(svg, spec).bundle.previewSvg;
}

std::optional<std::string> digestOf(const fs::path& file) {
    try {
        return Sha256::fileHex(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool isKnownWatchPreset(const WatchRecipe& recipe) {
    const std::string preset = normalisedPreset(recipe);
    return preset.empty() || preset == kCutReadyPreset || isMachinePresetID(preset);
}

void writeWatchOutputs(const WatchOutputJob& job) {
    const fs::path root = BatchRunner::canonicalURL(job.watchedRoot);
    const fs::path source = BatchRunner::canonicalURL(job.source);
    const fs::path base = job.recipe.outputDirectoryURL(root);
    const WatchedFileNames names = namesOf(root, source, job.title, base);
    const fs::path folder = names.relativeDirectory.empty() ? base : base / names.relativeDirectory;
    fs::create_directories(folder);

    // A machine preset prepares the drawing for its machine; "cut-ready" only asks the renderer
    // for cut preparation; any other preset leaves the drawing as traced.
    const std::string preset = normalisedPreset(job.recipe);
    const bool machinePreset = isMachinePresetID(preset);
    const std::string svg = machinePreset ? presetPreview(job.svgText, preset, job.includeRegMarks) : job.svgText;
    const bool cutReady = !machinePreset && preset == kCutReadyPreset;
    const FabricationOptions cut{true, 0, false, false, false, false, true, false};
    const DXFExportOptions dxf{std::nullopt, "mm", "R12", false};
    const EPSExportOptions eps{preset == kScreenprintPreset};
    const std::vector<RenderedArtifact> artifacts =
        BatchArtifactRenderer::renderArtifacts(svg, names.stem, job.origWidth, job.origHeight, batchFormats(job.recipe),
                                               cutReady, cut, dxf, eps, job.includeRegMarks);

    std::vector<std::string> written;
    for (const RenderedArtifact& artifact : artifacts) {
        const fs::path file = folder / artifact.filename;
        Files::writeFileAtomically(
            file, std::string_view(reinterpret_cast<const char*>(artifact.data.data()), artifact.data.size()));
        written.push_back(file.string());
    }
    if (!job.recipe.writeManifestJSON)
        return;

    BatchManifestItem item;
    item.inputFile = source.string();
    item.relativePath = names.relativePath;
    item.status = "processed";
    item.sha256 = digestOf(source);
    item.ssim = job.metrics.ssim;
    item.edgeIoU = job.metrics.edgeIoU;
    item.composite = job.metrics.composite;
    item.winnerName = job.winnerName;
    item.modeUsed = rawValue(job.mode);
    item.fallbackUsed = job.fallbackUsed;
    item.outputs = std::move(written);
    BatchManifest manifest;
    manifest.version = 1;
    manifest.generatedAt = UTCTimestamp::now();
    manifest.outputDir = base.string();
    manifest.items = {std::move(item)};
    BatchRunner::writeManifest(manifest, base / BatchRunner::kManifestFileName);
}

}  // namespace qv::app
