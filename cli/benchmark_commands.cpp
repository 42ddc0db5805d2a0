// The declarations of the benchmark command group: `run` (the default) and `build-corpus`.
#include <CLI/CLI.hpp>

#include "cli/command_module.h"
#include "cli/command_tree.h"

namespace qv::cli {

// Makes the benchmark group and its run and build-corpus subcommands. Only the two subcommands
// enter runs_, so the group word alone never selects a body; withDefaultBenchmarkSubcommand
// supplies run for it. Each lambda holds a reference to a member of this tree and reads the values
// only when it is run, after parsing has filled them.
void CommandTree::declareBenchmark() {
    CLI::App* group = root_.add_subcommand("benchmark",
                                           "Run 105+ image stratified benchmark corpus evaluation, "
                                           "build-corpus generator, or 5-fixture on-device model parity "
                                           "check.");
    benchmarkApp_ = group;

    auto& r = benchmarkRun;
    CLI::App* run = group->add_subcommand(
        "run", "Evaluate a stratified corpus manifest (or legacy --fixtures-dir) across tracing modes.");
    // The command module is reached through commandBodies() inside the lambda, so it is loaded
    // only when this subcommand is actually chosen.
    runs_.emplace_back(run, [&r] { commandBodies().runBenchmarkRun(r); });
    addOptionalOption(*run, "--fixtures-dir", r.fixturesDir,
                      "5-fixture parity directory (legacy parity mode).");
    addOptionalOption(*run, "--manifest", r.manifest, "Stratified corpus_manifest.json path.");
    run->add_option("--modes", r.modes, "Comma-separated modes: accurate,fast,facetor.")
        ->capture_default_str();
    run->add_option("--out-dir", r.outDir,
                    "Output directory for corpus results, checkpoints, gallery.html, and CSV.")
        ->capture_default_str();
    run->add_flag("--resume", r.resume, "Resume from per-image checkpoints inside --out-dir.");
    addOptionalOption(*run, "--limit", r.limit, "Optional maximum number of corpus images to evaluate.");
    addOptionalOption(*run, "--bucket", r.bucket,
                      "Filter evaluation to a single CorpusBucket ID (e.g. 01_clean_logos).");
    // take_all with expected(1) takes one value per occurrence and keeps every occurrence in
    // order. For example, --external-dir a=x --external-dir b=y gives {"a=x", "b=y"}. The
    // label=path text is not split here.
    run->add_option("--external-dir", r.externalDir,
                    "External comparator SVG directory as label=path (repeatable).")
        ->take_all()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1);
    addOptionalOption(*run, "--metrics", r.metrics,
                      "Reference metrics JSON path (legacy 5-fixture parity mode).");
    run->add_option("--precision", r.precision, "Precision: q8 | bf16.")->capture_default_str();

    auto& b = buildCorpus;
    CLI::App* build = group->add_subcommand(
        "build-corpus",
        "Deterministically generate the 105+ image stratified 7-bucket corpus and corpus_manifest.json.");
    runs_.emplace_back(build, [&b] { commandBodies().runBenchmarkBuildCorpus(b); });
    build->add_option("--corpus-dir", b.corpusDir, "Output directory for corpus image buckets.")
        ->capture_default_str();
    build->add_option("--manifest", b.manifest, "Output corpus_manifest.json path.")->capture_default_str();
    addOptionalOption(*build, "--fixtures-dir", b.fixturesDir,
                      "Optional baseline fixtures directory to include alongside procedural buckets.");
    // The fitsInt64 check is applied to the value before it reaches perBucket; a refused value
    // becomes a CLI11 parse error.
    build
        ->add_option("--per-bucket", b.perBucket,
                     "Procedural images per bucket (default 15 -> 105 total across 7 buckets).")
        ->capture_default_str()
        ->check(fitsInt64());
}

// Takes the words by value and returns the possibly edited copy. Only an exact "benchmark" as the
// first word is considered. ["benchmark"] becomes ["benchmark","run"], and
// ["benchmark","--limit","3"] becomes ["benchmark","run","--limit","3"]. ["benchmark","-h"] is
// returned unchanged and shows the group's help. A help flag placed after other words, as in
// ["benchmark","--limit","3","--help"], lands under run and shows run's help.
std::vector<std::string> CommandTree::withDefaultBenchmarkSubcommand(std::vector<std::string> arguments) {
    // `benchmark` without a subcommand word runs `run`; its own help stays the group's help.
    if (arguments.empty() || arguments.front() != "benchmark")
        return arguments;
    if (arguments.size() > 1) {
        const std::string& next = arguments[1];
        if (next == "run" || next == "build-corpus" || next == "-h" || next == "--help")
            return arguments;
    }
    arguments.insert(arguments.begin() + 1, "run");
    return arguments;
}

}  // namespace qv::cli
