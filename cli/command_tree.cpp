/*
 * Declares every command on one CLI11 parser in its constructor, pairing each command with a run
 * operation in runs_. The operations read this tree's public value members, which parsing fills.
 * parse() rewrites the words, hands them to CLI11 and settles the flag-group preferences. It then
 * returns the help operation or the first parsed command's operation. helpFor,
 * deepestParsedCommand and commandPath walk the resulting App hierarchy.
 */
#include "cli/command_tree.h"

#include <algorithm>
#include <iostream>

#include "cli/command_module.h"
#include "cli/version_text.h"

namespace qv::cli {

CommandTree::CommandTree()
    : root_("Quorvel (runs natively on this machine, no other runtime needed)", "quorvel") {
    root_.set_version_flag(
        "--version", [] { return rootVersionText(); }, "Show the version.");
    // This allows zero or one subcommand. With none, parse() ends at helpFor({}) and prints the
    // root's help.
    root_.require_subcommand(0, 1);

    // v refers to the member small. Lambdas capture it by reference and read its fields when run,
    // so they depend on this tree outliving the returned operation.
    auto& v = small;
    addCommand("doctor",
               "Check the machine, the resource folder, the vectorizer library, the daemon bridge, the CLI "
               "symlink and the model checkpoints.",
               [] { commandBodies().runDoctor(); });

    auto& presets =
        addCommand("presets",
                   "List supported vertical machine & press export presets (cricut_vinyl, lightburn_laser, "
                   "screenprint_dtf, embroidery_prep, journal_patent).",
                   [&v] { commandBodies().runPresets(v.presetsJSON); });
    presets.add_flag("--json", v.presetsJSON, "Emit presets catalog as JSON.");

    auto& install = addCommand(
        "install-cli",
        "Install or update the quorvel CLI symlink (/usr/local/bin/quorvel or ~/.local/bin/quorvel).",
        [&v] { commandBodies().runInstallCLI(v.installTarget); });
    addOptionalOption(install, "--target", v.installTarget, "Custom symlink destination path.");

    auto& uninstall = addCommand("uninstall-cli", "Remove the quorvel CLI symlink.",
                                 [&v] { commandBodies().runUninstallCLI(v.uninstallTarget); });
    addOptionalOption(uninstall, "--target", v.uninstallTarget, "Custom symlink path to remove.");

    declareConvert();
    declareBatch();
    declareTrace();

    // Unlike the other commands, facetor goes through facetorBodies(), which may use the
    // executable's own body instead of the module's.
    auto& facetor = addCommand("facetor", "Run deterministic Ferrox Facetor on an image.",
                               [&v] { facetorBodies().runFacetor(v.facetorInput, v.facetorOutput); });
    facetor.add_option("input", v.facetorInput, "Input raster image.")->required();
    facetor.add_option("-o,--output", v.facetorOutput, "Output SVG path.")->required();

    auto& inspect = addCommand("inspect", "Inspect semantic layers, colors, and editable text in an SVG.",
                               [&v] { commandBodies().runInspect(v.inspectInput); });
    inspect.add_option("input", v.inspectInput, "Input SVG file.")->required();

    auto& outline = addCommand(
        "outline-text", "Convert live <text> elements in an SVG into closed FreeType vector <path> outlines.",
        [&v] { commandBodies().runOutlineText(v.outlineInput, v.outlineOutput); });
    outline.add_option("input", v.outlineInput, "Input SVG file.")->required();
    outline.add_option("-o,--output", v.outlineOutput, "Output SVG path.")->required();

    auto& retype = addCommand(
        "retype",
        "Recover editable <text> elements in an SVG from its raster source via offline on-device OCR + "
        "fontconfig font matching.",
        [&v] { commandBodies().runRetype(v.retypeOrigImage, v.retypeInputSVG, v.retypeOutput); });
    retype.add_option("orig-image", v.retypeOrigImage, "Original raster image (PNG, JPG, WebP, TIFF, BMP).")
        ->required();
    retype.add_option("input-svg", v.retypeInputSVG, "Input SVG file.")->required();
    retype.add_option("-o,--output", v.retypeOutput, "Output SVG path.")->required();

    auto& preflight = addCommand("preflight", "Run Ferrox fabrication cut-readiness audit on an SVG.",
                                 [&v] { commandBodies().runPreflight(v.preflightInput); });
    preflight.add_option("input", v.preflightInput, "Input SVG file.")->required();

    auto& score = addCommand(
        "score", "Compute parity SSIM and EdgeIoU metrics between a raster image and candidate SVG.",
        [&v] { commandBodies().runScore(v.scoreOrigImage, v.scoreCandidateSVG); });
    score.add_option("orig-image", v.scoreOrigImage, "Original raster image.")->required();
    score.add_option("candidate-svg", v.scoreCandidateSVG, "Candidate SVG file.")->required();

    declareBenchmark();

    auto& s = serveNative;
    auto& serve =
        addCommand("serve-native", "Start the standalone LocalBridgeServer HTTP daemon on loopback.",
                   [&s] { commandBodies().runServeNative(s.port, !s.noToken, s.precision); });
    serve.add_option("--port", s.port, "Loopback TCP port.")->capture_default_str();
    serve.add_flag("--no-token", s.noToken, "Disable X-Quorvel-Token authentication.");
    serve.add_option("--precision", s.precision, "Initial model precision: q8 | bf16.")
        ->capture_default_str();

    auto& m = mcp;
    auto& mcpApp = addCommand(
        "mcp",
        "Run local stdio Model Context Protocol (MCP) server for Claude Code, Cursor, Codex, and Windsurf.",
        [&m] { commandBodies().runMCP(m); });
    mcpApp
        .add_option("--precision", m.precision, "On-device model precision for offline inference: q8 | bf16.")
        ->capture_default_str();
    mcpApp.add_flag("--no-daemon", m.noDaemon,
                    "Always run inference in-process instead of reusing a warm Quorvel studio daemon.");

    // Printing the version needs no command body, so the command module is never loaded for it.
    addCommand("version", "Print Quorvel and Ferrox vector engine versions.",
               [] { std::cout << "quorvel " << rootVersionText() << std::endl; });

    // The help subcommand has no entry in runs_; parse() checks it by name before the other
    // commands. Its positional takes every remaining word.
    helpApp_ = root_.add_subcommand("help", "Show help for a command.");
    helpApp_->add_option("subcommand", v.helpWords, "The command to show help for.");
}

// Entries in runs_ keep declaration order. The returned reference stays valid because root_ owns
// the subcommand.
CLI::App& CommandTree::addCommand(const std::string& word, const std::string& abstract, RunOperation run) {
    CLI::App* command = root_.add_subcommand(word, abstract);
    runs_.emplace_back(command, std::move(run));
    return *command;
}

CommandTree::RunOperation CommandTree::parse(const std::vector<std::string>& arguments) {
    const std::vector<std::string> words = withDefaultBenchmarkSubcommand(arguments);
    // CLI11's vector overload of parse consumes words from the back, so the words are reversed
    // first to keep their original order.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    root_.parse(reversed);
    // The preference groups are read only for the subcommand that was actually parsed. lastGiven
    // settles each group from the flags of that App.
    if (convertApp_->parsed()) {
        convert.underbasePref = convertUnderbase_.lastGiven(*convertApp_);
        convert.daemon = convertDaemon_.lastGiven(*convertApp_);
    }
    if (batchApp_->parsed()) {
        batch.underbasePref = batchUnderbase_.lastGiven(*batchApp_);
        batch.daemon = batchDaemon_.lastGiven(*batchApp_);
    }
    // Help is checked first, so "help convert" prints help and does not select any run operation.
    if (helpApp_->parsed())
        return helpFor(small.helpWords);
    // The first parsed App in runs_ order wins. The benchmark group is absent from runs_, but its
    // run and build-corpus subcommands are present, so the nested choice is found directly.
    for (const auto& [command, run] : runs_) {
        if (command->parsed())
            return run;
    }
    return helpFor({});
}

// Follows the words down from the root; for example, ["benchmark","run"] reaches root, then
// benchmark, then run. An unknown word throws a ValidationError naming it. The returned lambda
// holds a pointer into root_ and is valid only while this tree lives.
CommandTree::RunOperation CommandTree::helpFor(const std::vector<std::string>& words) const {
    const CLI::App* command = &root_;
    for (const std::string& word : words) {
        const auto named =
            command->get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word; });
        if (named.empty())
            throw CLI::ValidationError("help", "Unknown subcommand '" + word + "'");
        command = named.front();
    }
    return [command] {
        std::cout << command->get_formatter()->make_help(command, commandPath(*command),
                                                         CLI::AppFormatMode::Normal)
                  << std::flush;
    };
}

// CLI11's get_subcommands() with no filter returns only the parsed subcommands. The loop follows
// the first one at each level until a command with none is reached.
const CLI::App& CommandTree::deepestParsedCommand() const {
    const CLI::App* command = &root_;
    while (true) {
        const auto parsed = command->get_subcommands();
        if (parsed.empty())
            return *command;
        command = parsed.front();
    }
}

// Parent names are prepended until the root, whose parent is null. For example, the run subcommand
// gives "quorvel benchmark run".
std::string CommandTree::commandPath(const CLI::App& command) {
    std::string path = command.get_name();
    for (const CLI::App* parent = command.get_parent(); parent; parent = parent->get_parent()) {
        path = parent->get_name() + " " + path;
    }
    return path;
}

}  // namespace qv::cli
