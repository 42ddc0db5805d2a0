// The declarations of the convert, batch and trace commands, in help order. Their shared
// conversion flags are bound in one place; each command lists the ones it takes, in its own help
// order and with its own help texts.
#include <initializer_list>

#include "cli/command_module.h"
#include "cli/command_tree.h"

namespace qv::cli {

namespace {

// There is one enumerator per shared ConversionFlags field, 23 in all, and bindSharedFlag holds
// the single case for each. Adding a shared flag takes a field, an enumerator and a case. An
// enumerator with no case falls out of the switch and binds nothing.
enum class SharedFlag {
    mode, precision, preset, underbase, variant, palette, maxColors, currentColor, retype, outlineText,
    stripBackground, noColorSnap, cutReady, weld, knockout, expandStrokes, widthMm, widthIn, dxfVersion, cmyk,
    maxTokens, minSsim, autoFallback,
};

// Pairs a flag with the help text one command shows for it. This lets convert and batch word the
// same flag differently, and lets trace give an empty text.
struct SharedFlagHelp {
    SharedFlag flag;
    const char* help;
};

// Convert and batch both show these texts word for word; the other texts are written inline in
// each command's list.
const char* const kPresetHelp =
    "Preset ID: cricut_vinyl | lightburn_laser | screenprint_dtf | embroidery_prep | journal_patent | "
    "cut-ready.";
const char* const kUnderbaseHelp =
    "Include choked white underbase plate in Screen Print / DTF preset (default: --underbase).";
const char* const kVariantHelp = "Variant for journal_patent preset: journal | patent.";
const char* const kRetypeHelp = "Recover editable <text> via offline on-device OCR + fontconfig font matching.";
const char* const kOutlineTextHelp =
    "Convert live <text> elements into closed vector <path> outlines via FreeType.";
const char* const kColorSnapHelp = "Disable brand color snapping.";
const char* const kPrecisionHelp = "Model precision: q8 | bf16.";

// The one binding of each shared flag; `underbase` holds the --underbase / --no-underbase group
// of a command that lists that flag.
void bindSharedFlag(CLI::App& app, ConversionFlags& values, FlagGroup<UnderbasePreference>* underbase,
                    const SharedFlagHelp& entry) {
    // Converted once, so every branch hands CLI11 the same std::string description; for trace's
    // flags it is empty.
    const std::string help = entry.help;
    switch (entry.flag) {
        // capture_default_str records the field's current value, here the ConversionFlags default,
        // so that help prints it as the default.
        case SharedFlag::mode: app.add_option("--mode", values.mode, help)->capture_default_str(); return;
        case SharedFlag::precision:
            app.add_option("--precision", values.precision, help)->capture_default_str();
            return;
        // Fields declared std::optional in ConversionFlags are bound through addOptionalOption
        // rather than add_option. They have no default to capture, so none of them calls
        // capture_default_str.
        case SharedFlag::preset: addOptionalOption(app, "--preset", values.preset, help); return;
        // Precondition: `underbase` must be non-null whenever the list holds this flag, because it
        // is dereferenced without a check. Both spellings join one group that feeds underbasePref.
        // Only --underbase carries help text, so the pair is described once.
        case SharedFlag::underbase:
            underbase->add(app, "--underbase", UnderbasePreference::underbase, help);
            underbase->add(app, "--no-underbase", UnderbasePreference::noUnderbase);
            return;
        case SharedFlag::variant: app.add_option("--variant", values.variant, help)->capture_default_str(); return;
        case SharedFlag::palette: addOptionalOption(app, "--palette", values.palette, help); return;
        case SharedFlag::maxColors: addOptionalOption(app, "--max-colors", values.maxColors, help); return;
        // Plain bools start false in ConversionFlags, and add_flag sets them true when the flag
        // appears. None of them has a negating spelling.
        case SharedFlag::currentColor: app.add_flag("--current-color", values.currentColor, help); return;
        case SharedFlag::retype: app.add_flag("--retype", values.retype, help); return;
        case SharedFlag::outlineText: app.add_flag("--outline-text", values.outlineText, help); return;
        case SharedFlag::stripBackground: app.add_flag("--strip-background", values.stripBackground, help); return;
        case SharedFlag::noColorSnap: app.add_flag("--no-color-snap", values.noColorSnap, help); return;
        case SharedFlag::cutReady: app.add_flag("--cut-ready", values.cutReady, help); return;
        case SharedFlag::weld: app.add_flag("--weld", values.weld, help); return;
        case SharedFlag::knockout: app.add_flag("--knockout", values.knockout, help); return;
        case SharedFlag::expandStrokes: app.add_flag("--expand-strokes", values.expandStrokes, help); return;
        case SharedFlag::widthMm: addOptionalOption(app, "--width-mm", values.widthMm, help); return;
        case SharedFlag::widthIn: addOptionalOption(app, "--width-in", values.widthIn, help); return;
        case SharedFlag::dxfVersion:
            app.add_option("--dxf-version", values.dxfVersion, help)->capture_default_str();
            return;
        case SharedFlag::cmyk: app.add_flag("--cmyk", values.cmyk, help); return;
        case SharedFlag::maxTokens:
            // Besides CLI11's conversion to int64_t, the value must also pass the fitsInt64()
            // validator before it reaches maxTokens.
            app.add_option("--max-tokens", values.maxTokens, help)->capture_default_str()->check(fitsInt64());
            return;
        case SharedFlag::minSsim: addOptionalOption(app, "--min-ssim", values.minSsim, help); return;
        case SharedFlag::autoFallback: app.add_flag("--auto-fallback", values.autoFallback, help); return;
    }
}

// Binds in list order, and CLI11 shows options in help in the order they are added, so each list
// is its command's help order. A command may call this several times to interleave its own
// options. Each flag may still appear only once per command, since CLI11 rejects a second option
// with the same name.
void bindSharedFlags(CLI::App& app, ConversionFlags& values, FlagGroup<UnderbasePreference>* underbase,
                     std::initializer_list<SharedFlagHelp> flags) {
    for (const SharedFlagHelp& entry : flags)
        bindSharedFlag(app, values, underbase, entry);
}

// Three spellings share one group that feeds `daemon`, and only --use-daemon carries help text.
// useDaemon() is true when no spelling is given or the resolved value is useDaemon. So --no-daemon
// and --no-use-daemon both turn reuse off.
void addDaemonFlags(CLI::App& app, FlagGroup<DaemonPreference>& group, const std::string& help) {
    group.add(app, "--use-daemon", DaemonPreference::useDaemon, help);
    group.add(app, "--no-daemon", DaemonPreference::noDaemon);
    group.add(app, "--no-use-daemon", DaemonPreference::noUseDaemon);
}

}  // namespace

// The body lambda captures a reference to the `convert` member, so it sees whatever parsing stored
// there. The CommandTree must therefore outlive the run.
void CommandTree::declareConvert() {
    auto& c = convert;
    auto& app = addCommand(
        "convert",
        "Vectorize a single raster image via local daemon reuse or the in-process on-device model.",
        [&c] { commandBodies().runConvert(c); });
    convertApp_ = &app;
    // The input is positional and required, as is -o. If either is missing, CLI11 stops with a
    // parse error before the body runs.
    app.add_option("input", c.input, "Input raster image (PNG, JPG, WebP, TIFF, BMP).")->required();
    app.add_option("-o,--output", c.output,
                   "Output path (.svg, .dxf, .eps, .pdf, .png, .tsx, .vue, .swift, .zip).")
        ->required();
    using F = SharedFlag;
    // Convert lists every shared flag, all 23, with convertUnderbase_ as its underbase group. The
    // order here is its help order.
    bindSharedFlags(app, c, &convertUnderbase_,
                    {{F::mode, "Tracing mode: auto | accurate | fast | facetor."},
                     {F::precision, kPrecisionHelp},
                     {F::preset, kPresetHelp},
                     {F::underbase, kUnderbaseHelp},
                     {F::variant, kVariantHelp},
                     {F::palette, "Comma-separated target hex palette (e.g. #112233,#445566)."},
                     {F::maxColors, "Quantize output to at most N spot colors."},
                     {F::currentColor, "Convert fills/strokes to monochrome currentColor."},
                     {F::retype, kRetypeHelp},
                     {F::outlineText, kOutlineTextHelp},
                     {F::stripBackground, "Strip full-canvas background rectangle."},
                     {F::noColorSnap, kColorSnapHelp},
                     {F::cutReady, "Apply cut-ready optimization before writing."},
                     {F::weld, "Weld overlapping same-color shapes."},
                     {F::knockout, "Subtract occluded overlaps (Cricut/print knockout)."},
                     {F::expandStrokes, "Expand strokes into closed filled outlines."},
                     {F::widthMm, "Target DXF width in millimeters."},
                     {F::widthIn, "Target DXF width in inches."},
                     {F::dxfVersion, "DXF version: r12 | r2000."},
                     {F::cmyk, "Emit CMYK PostScript operators for EPS."},
                     {F::maxTokens, "Maximum decode token budget."},
                     {F::minSsim, "Minimum SSIM gate before auto-fallback to Facetor."},
                     {F::autoFallback, "Auto-fallback to Ferrox Facetor if model SSIM < --min-ssim."}});
    // Added after the shared flags, so the daemon group closes convert's help.
    addDaemonFlags(app, convertDaemon_,
                   "Reuse warm Quorvel studio LocalBridgeServer if active (default: --use-daemon).");
}

void CommandTree::declareBatch() {
    auto& b = batch;
    // Same pattern as convert: the lambda reads the `batch` member by reference after parsing.
    auto& app = addCommand("batch",
                           "Batch vectorize files/directories with SHA256 skip cache, daemon reuse, watch "
                           "mode, and NDJSON output.",
                           [&b] { commandBodies().runBatch(b); });
    batchApp_ = &app;
    // A vector positional takes every remaining positional word, and "required" means at least one
    // must be given.
    app.add_option("inputs", b.inputs, "One or more image files or directories.")->required();
    app.add_option("--out-dir", b.outDir, "Output directory (default: ./quorvel_out).")
        ->capture_default_str();
    app.add_flag("-r,--recursive", b.recursive,
                 "Recursively traverse input directories while preserving subfolder structure.");
    app.add_flag("--watch", b.watch,
                 "Watch input directories continuously for new/updated files until SIGINT.");
    using F = SharedFlag;
    // The shared flags are bound in two calls around --formats, so that it appears right after
    // --variant in help. Both calls use batchUnderbase_, and together they bind all 23 flags once.
    bindSharedFlags(app, b, &batchUnderbase_,
                    {{F::mode, "Tracing mode: auto | fast | accurate | facetor."},
                     {F::precision, kPrecisionHelp},
                     {F::preset, kPresetHelp},
                     {F::underbase, kUnderbaseHelp},
                     {F::variant, kVariantHelp}});
    // Stored raw as the typed comma-separated string, with "svg" as its default.
    app.add_option("--formats", b.formats,
                   "Comma-separated outputs: svg,cut-svg,dxf,eps,pdf,png,tsx,vue,swift,separations.")
        ->capture_default_str();
    bindSharedFlags(app, b, &batchUnderbase_,
                    {{F::minSsim, "Minimum SSIM threshold (e.g. 0.95)."},
                     {F::autoFallback, "Fallback to Ferrox Facetor when SSIM < --min-ssim and composite improves."},
                     {F::palette, "Comma-separated hex palette."},
                     {F::maxColors, "Quantize colors to at most N spot colors."},
                     {F::currentColor, "Monochrome currentColor output."},
                     {F::retype, kRetypeHelp},
                     {F::outlineText, kOutlineTextHelp},
                     {F::stripBackground, "Strip canvas background plate."},
                     {F::noColorSnap, kColorSnapHelp},
                     {F::cutReady, "Apply cut-ready optimization before export."},
                     {F::weld, "Weld overlapping same-color paths."},
                     {F::knockout, "Knockout occluded lower layers."},
                     {F::expandStrokes, "Expand strokes into closed filled geometry."},
                     {F::widthMm, "Physical DXF width in millimeters."},
                     {F::widthIn, "Physical DXF width in inches."},
                     {F::dxfVersion, "DXF version: r12 | r2000."},
                     {F::cmyk, "Emit CMYK EPS."},
                     {F::maxTokens, "Maximum decode tokens."}});
    app.add_flag("--skip-existing", b.skipExisting, "Skip unchanged files using SHA256 digest cache.");
    addOptionalOption(app, "--report", b.report,
                      "Manifest JSON output path (default: <out-dir>/quorvel_manifest.json).");
    // The same three daemon spellings as convert, with batch's own help text, feeding
    // batchDaemon_.
    addDaemonFlags(app, batchDaemon_,
                   "Delegate to active Quorvel studio daemon when compatible (default: --use-daemon).");
    app.add_flag("--json", b.json, "Emit single-line NDJSON progress events to stdout.");
    app.add_flag("--dry-run", b.dryRun,
                 "Discover files and print planned outputs without running inference.");
}

// Unlike convert and batch, trace stores no pointer to its subcommand and binds no daemon flags.
void CommandTree::declareTrace() {
    auto& t = trace;
    auto& app = addCommand("trace", "Trace a single image directly in-process to SVG, DXF, or EPS.",
                           [&t] { commandBodies().runTrace(t); });
    app.add_option("input", t.input, "Input raster image.")->required();
    app.add_option("-o,--output", t.output, "Output file (.svg, .dxf, .eps).")->required();
    using F = SharedFlag;
    // Passing nullptr is allowed only because this list leaves out F::underbase. The 13 flags
    // listed carry empty help. Fields that are not bound keep their ConversionFlags defaults, so
    // for trace, preset and palette stay unset and includeUnderbase() stays true.
    bindSharedFlags(app, t, /*underbase=*/nullptr,
                    {{F::mode, ""},
                     {F::precision, ""},
                     {F::noColorSnap, ""},
                     {F::maxTokens, ""},
                     {F::retype, ""},
                     {F::outlineText, ""},
                     {F::weld, ""},
                     {F::knockout, ""},
                     {F::expandStrokes, ""},
                     {F::widthMm, ""},
                     {F::widthIn, ""},
                     {F::dxfVersion, ""},
                     {F::cmyk, ""}});
}

}  // namespace qv::cli
