#pragma once
// Every option of one conversion, from the engine's run to the rendered outputs, with its
// default: what the command line's convert, batch and trace, a batch job, the bridge's batch-item
// route and MCP's vectorize_image accept. Each face fills the record from its own arguments and
// hands it to the finishing step (conversion_finishing.h) or, through the batch-item body
// (batch_item_body.h), to a running bridge.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion/conversion_defaults.h"
#include "engine/export/batch_output_format.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/vec_bridge/export_records.h"

namespace qv {

// What the colour edits do with the background choice. The engine honours the choice in its own
// result, so stripping again is needed only for a document it did not make: the tracer retry's.
enum class BackgroundRestrip {
    afterTracerRetry,  // the edits carry the choice when they run, and a tracer retry makes them run
    always,            // as above, and any background choice makes them run (convert)
    never,             // the edits leave the background alone (MCP in-process)
};

struct ConversionOptions {
    // The engine's run.
    NativeTraceMode mode = NativeTraceMode::accurate;
    std::string precision = kDefaultPrecision;  // the model's, "q8" or "bf16"; a bridge is used only at this precision
    bool colorSnap = true;
    std::optional<bool> stripBackground;  // absent: the engine decides
    std::int64_t maxTokens = kDefaultMaxTokens;

    // The tracer retry of a model result that matched worse than asked.
    std::optional<double> minSSIM;  // no retry without it
    bool autoFallback = false;

    // Colour edits.
    std::optional<std::vector<std::string>> palette;  // hex colours
    std::optional<std::int64_t> maxColors;
    bool monochromeCurrentColor = false;
    BackgroundRestrip backgroundRestrip = BackgroundRestrip::afterTracerRetry;

    // Text: recovered as live text from the source, then (or only) turned into outlines.
    bool retype = false;
    bool outlineText = false;

    // A preset, as given: read trimmed and lower-cased. A machine preset (machine_presets.h) makes
    // its bundle and the outputs are rendered from its preview; "cut-ready" only switches
    // cutReady on, which the face does when it fills the record.
    std::optional<std::string> presetID;
    bool presetIncludeUnderbase = false;  // the screen-print preset's white plate
    std::string presetVariant = kDefaultPresetVariant;  // the journal preset's: "journal" or "patent"
    std::optional<double> presetPhysicalWidth;  // absent: the DXF width
    std::optional<std::string> presetUnits;     // absent: the DXF units with a width, else the preset's own
    double presetChokePt = 0.5;
    double presetTrapPt = 0;
    bool presetRegistrationMarks = true;
    // Set: the preview is rendered with none of the cut options below (convert); otherwise only
    // cut-ready is dropped, the preset having prepared the drawing for its machine already.
    bool presetPreviewAsIs = false;

    // Cut preparation of the outputs.
    bool cutReady = false;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    // 0 switches simplification off; absent is the same, and a batch-item body then leaves it out.
    std::optional<double> simplifyTolerance = 0.0;

    // Outputs.
    std::vector<BatchOutputFormat> formats = {BatchOutputFormat::svg};
    DXFExportOptions dxfOptions{std::nullopt, "mm", kDefaultDXFVersion, /*useSplines=*/false};
    std::optional<bool> epsCMYK;  // absent: CMYK exactly for the screen-print preset
};

// The preset id trimmed and lower-cased; "" without one.
std::string normalisedPresetID(const ConversionOptions& options);
// Whether the EPS output is written with CMYK operators.
bool printsInCMYK(const ConversionOptions& options);

}  // namespace qv
