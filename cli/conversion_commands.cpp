// The declarations of the convert, batch and trace commands, in help order.
#include "cli/command_module.h"
#include "cli/command_tree.h"

namespace qv::cli {

namespace {

const char* const kPresetHelp =
    "Preset ID: cricut_vinyl | lightburn_laser | screenprint_dtf | embroidery_prep | journal_patent | "
    "cut-ready.";
const char* const kUnderbaseHelp =
    "Include choked white underbase plate in Screen Print / DTF preset (default: --underbase).";
const char* const kVariantHelp = "Variant for journal_patent preset: journal | patent.";

void addUnderbaseFlags(CLI::App& app, FlagGroup<UnderbasePreference>& group) {
    group.add(app, "--underbase", UnderbasePreference::underbase, kUnderbaseHelp);
    group.add(app, "--no-underbase", UnderbasePreference::noUnderbase);
}

void addDaemonFlags(CLI::App& app, FlagGroup<DaemonPreference>& group, const std::string& help) {
    group.add(app, "--use-daemon", DaemonPreference::useDaemon, help);
    group.add(app, "--no-daemon", DaemonPreference::noDaemon);
    group.add(app, "--no-use-daemon", DaemonPreference::noUseDaemon);
}

}  // namespace

void CommandTree::declareConvert() {
    auto& c = convert;
    auto& app = addCommand(
        "convert",
        "Vectorize a single raster image via local daemon reuse or the in-process on-device model.",
        [&c] { commandBodies().runConvert(c); });
    convertApp_ = &app;
    app.add_option("input", c.input, "Input raster image (PNG, JPG, WebP, TIFF, BMP).")->required();
    app.add_option("-o,--output", c.output,
                   "Output path (.svg, .dxf, .eps, .pdf, .png, .tsx, .vue, .swift, .zip).")
        ->required();
    app.add_option("--mode", c.mode, "Tracing mode: auto | accurate | fast | facetor.")
        ->capture_default_str();
    app.add_option("--precision", c.precision, "Model precision: q8 | bf16.")->capture_default_str();
    addOptionalOption(app, "--preset", c.preset, kPresetHelp);
    addUnderbaseFlags(app, convertUnderbase_);
    app.add_option("--variant", c.variant, kVariantHelp)->capture_default_str();
    addOptionalOption(app, "--palette", c.palette,
                      "Comma-separated target hex palette (e.g. #112233,#445566).");
    addOptionalOption(app, "--max-colors", c.maxColors, "Quantize output to at most N spot colors.");
    app.add_flag("--current-color", c.currentColor, "Convert fills/strokes to monochrome currentColor.");
    app.add_flag("--retype", c.retype,
                 "Recover editable <text> via offline on-device OCR + fontconfig font matching.");
    app.add_flag("--outline-text", c.outlineText,
                 "Convert live <text> elements into closed vector <path> outlines via FreeType.");
    app.add_flag("--strip-background", c.stripBackground, "Strip full-canvas background rectangle.");
    app.add_flag("--no-color-snap", c.noColorSnap, "Disable brand color snapping.");
    app.add_flag("--cut-ready", c.cutReady, "Apply cut-ready optimization before writing.");
    app.add_flag("--weld", c.weld, "Weld overlapping same-color shapes.");
    app.add_flag("--knockout", c.knockout, "Subtract occluded overlaps (Cricut/print knockout).");
    app.add_flag("--expand-strokes", c.expandStrokes, "Expand strokes into closed filled outlines.");
    addOptionalOption(app, "--width-mm", c.widthMm, "Target DXF width in millimeters.");
    addOptionalOption(app, "--width-in", c.widthIn, "Target DXF width in inches.");
    app.add_option("--dxf-version", c.dxfVersion, "DXF version: r12 | r2000.")->capture_default_str();
    app.add_flag("--cmyk", c.cmyk, "Emit CMYK PostScript operators for EPS.");
    app.add_option("--max-tokens", c.maxTokens, "Maximum decode token budget.")
        ->capture_default_str()
        ->check(fitsInt64());
    addOptionalOption(app, "--min-ssim", c.minSsim, "Minimum SSIM gate before auto-fallback to Facetor.");
    app.add_flag("--auto-fallback", c.autoFallback,
                 "Auto-fallback to Ferrox Facetor if model SSIM < --min-ssim.");
    addDaemonFlags(app, convertDaemon_,
                   "Reuse warm Quorvel studio LocalBridgeServer if active (default: --use-daemon).");
}

void CommandTree::declareBatch() {
    auto& b = batch;
    auto& app = addCommand("batch",
                           "Batch vectorize files/directories with SHA256 skip cache, daemon reuse, watch "
                           "mode, and NDJSON output.",
                           [&b] { commandBodies().runBatch(b); });
    batchApp_ = &app;
    app.add_option("inputs", b.inputs, "One or more image files or directories.")->required();
    app.add_option("--out-dir", b.outDir, "Output directory (default: ./quorvel_out).")
        ->capture_default_str();
    app.add_flag("-r,--recursive", b.recursive,
                 "Recursively traverse input directories while preserving subfolder structure.");
    app.add_flag("--watch", b.watch,
                 "Watch input directories continuously for new/updated files until SIGINT.");
    app.add_option("--mode", b.mode, "Tracing mode: auto | fast | accurate | facetor.")
        ->capture_default_str();
    app.add_option("--precision", b.precision, "Model precision: q8 | bf16.")->capture_default_str();
    addOptionalOption(app, "--preset", b.preset, kPresetHelp);
    addUnderbaseFlags(app, batchUnderbase_);
    app.add_option("--variant", b.variant, kVariantHelp)->capture_default_str();
    app.add_option("--formats", b.formats,
                   "Comma-separated outputs: svg,cut-svg,dxf,eps,pdf,png,tsx,vue,swift,separations.")
        ->capture_default_str();
    addOptionalOption(app, "--min-ssim", b.minSsim, "Minimum SSIM threshold (e.g. 0.95).");
    app.add_flag("--auto-fallback", b.autoFallback,
                 "Fallback to Ferrox Facetor when SSIM < --min-ssim and composite improves.");
    addOptionalOption(app, "--palette", b.palette, "Comma-separated hex palette.");
    addOptionalOption(app, "--max-colors", b.maxColors, "Quantize colors to at most N spot colors.");
    app.add_flag("--current-color", b.currentColor, "Monochrome currentColor output.");
    app.add_flag("--retype", b.retype,
                 "Recover editable <text> via offline on-device OCR + fontconfig font matching.");
    app.add_flag("--outline-text", b.outlineText,
                 "Convert live <text> elements into closed vector <path> outlines via FreeType.");
    app.add_flag("--strip-background", b.stripBackground, "Strip canvas background plate.");
    app.add_flag("--no-color-snap", b.noColorSnap, "Disable brand color snapping.");
    app.add_flag("--cut-ready", b.cutReady, "Apply cut-ready optimization before export.");
    app.add_flag("--weld", b.weld, "Weld overlapping same-color paths.");
    app.add_flag("--knockout", b.knockout, "Knockout occluded lower layers.");
    app.add_flag("--expand-strokes", b.expandStrokes, "Expand strokes into closed filled geometry.");
    addOptionalOption(app, "--width-mm", b.widthMm, "Physical DXF width in millimeters.");
    addOptionalOption(app, "--width-in", b.widthIn, "Physical DXF width in inches.");
    app.add_option("--dxf-version", b.dxfVersion, "DXF version: r12 | r2000.")->capture_default_str();
    app.add_flag("--cmyk", b.cmyk, "Emit CMYK EPS.");
    app.add_option("--max-tokens", b.maxTokens, "Maximum decode tokens.")->capture_default_str()->check(fitsInt64());
    app.add_flag("--skip-existing", b.skipExisting, "Skip unchanged files using SHA256 digest cache.");
    addOptionalOption(app, "--report", b.report,
                      "Manifest JSON output path (default: <out-dir>/quorvel_manifest.json).");
    addDaemonFlags(app, batchDaemon_,
                   "Delegate to active Quorvel studio daemon when compatible (default: --use-daemon).");
    app.add_flag("--json", b.json, "Emit single-line NDJSON progress events to stdout.");
    app.add_flag("--dry-run", b.dryRun,
                 "Discover files and print planned outputs without running inference.");
}

void CommandTree::declareTrace() {
    auto& t = trace;
    auto& app = addCommand("trace", "Trace a single image directly in-process to SVG, DXF, or EPS.",
                           [&t] { commandBodies().runTrace(t); });
    app.add_option("input", t.input, "Input raster image.")->required();
    app.add_option("-o,--output", t.output, "Output file (.svg, .dxf, .eps).")->required();
    app.add_option("--mode", t.mode)->capture_default_str();
    app.add_option("--precision", t.precision)->capture_default_str();
    app.add_flag("--no-color-snap", t.noColorSnap);
    app.add_option("--max-tokens", t.maxTokens)->capture_default_str()->check(fitsInt64());
    app.add_flag("--retype", t.retype);
    app.add_flag("--outline-text", t.outlineText);
    app.add_flag("--weld", t.weld);
    app.add_flag("--knockout", t.knockout);
    app.add_flag("--expand-strokes", t.expandStrokes);
    addOptionalOption(app, "--width-mm", t.widthMm, "");
    addOptionalOption(app, "--width-in", t.widthIn, "");
    app.add_option("--dxf-version", t.dxfVersion)->capture_default_str();
    app.add_flag("--cmyk", t.cmyk);
}

}  // namespace qv::cli
