/*
 * Parses command lines with qv::cli::CommandTree in process, without running any command. The
 * tests check the order of the subcommands, how paired on/off flags resolve, that option values
 * land unchanged in the per-command fields (convert, batch, serveNative), the defaults of options
 * left out, and that every refused command line throws CLI::ParseError. Each parse gets a fresh
 * CommandTree because parse writes its results into the tree's own members, so a reused tree could
 * carry values over from an earlier case.
 */
#include "cli/command_tree.h"

#include <gtest/gtest.h>

namespace {

using qv::cli::CommandTree;

// With an empty filter CLI11 returns every subcommand in the order it was added, so this list
// fixes that registration order, and the test expects help to follow it.
TEST(CommandTree, ListsTheSubcommandsInHelpOrder) {
    CommandTree tree;
    std::vector<std::string> words;
    for (const CLI::App* sub : tree.root().get_subcommands({})) words.push_back(sub->get_name());
    const std::vector<std::string> expected{
        "doctor", "presets",      "install-cli", "uninstall-cli", "convert", "batch",
        "trace",  "facetor",      "inspect",     "outline-text",  "retype",  "preflight",
        "score",  "benchmark",    "serve-native", "mcp",          "version", "help"};
    EXPECT_EQ(words, expected);
}

// Within each on/off pair the flag given last decides, and with no flag both settings are true.
// --no-daemon negates useDaemon just as --no-use-daemon does. For example, "--underbase
// --no-underbase" gives includeUnderbase false, and reversing the two gives true.
TEST(CommandTree, TheLastFlagOfAGroupWins) {
    using qv::DaemonPreference;
    using qv::UnderbasePreference;
    struct Case {
        std::vector<std::string> flags;
        bool includeUnderbase, useDaemon;
    };
    const Case cases[] = {
        {{}, true, true},
        {{"--no-underbase", "--underbase"}, true, true},
        {{"--underbase", "--no-underbase"}, false, true},
        {{"--no-daemon", "--use-daemon"}, true, true},
        {{"--use-daemon", "--no-use-daemon"}, true, false},
        {{"--no-daemon", "--underbase", "--no-underbase"}, false, false},
    };
    for (const auto& c : cases) {
        // The same flags are run through both convert and batch, since both commands expose
        // includeUnderbase() and useDaemon().
        for (const std::string word : {"convert", "batch"}) {
            CommandTree tree;
            std::vector<std::string> arguments{word, "in.png"};
            // Only convert is given -o here; the batch cases parse without any output option.
            if (word == "convert")
                arguments.insert(arguments.end(), {"-o", "out.svg"});
            // The flags go after the input, so their relative order is exactly the order given in
            // the case.
            arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
            tree.parse(arguments);
            const bool underbase =
                word == "convert" ? tree.convert.includeUnderbase() : tree.batch.includeUnderbase();
            const bool daemon = word == "convert" ? tree.convert.useDaemon() : tree.batch.useDaemon();
            EXPECT_EQ(underbase, c.includeUnderbase) << word << " " << testing::PrintToString(c.flags);
            EXPECT_EQ(daemon, c.useDaemon) << word << " " << testing::PrintToString(c.flags);
        }
    }
}

// Parsing keeps strings exactly as typed: the leading space in " Fast" stays, "~" is not expanded,
// and the trailing comma stays in the palette. A negative width is accepted as a value, and "-1"
// after --width-in is read as that option's value, not as an option.
TEST(CommandTree, ValuesReachTheCommandsAsTyped) {
    CommandTree tree;
    tree.parse({"convert", "~/in.png", "--output", "o.dxf", "--mode", " Fast", "--width-in", "-1",
                "--max-colors", "6", "--palette", "#fff,", "--retype"});
    EXPECT_EQ(tree.convert.input, "~/in.png");
    EXPECT_EQ(tree.convert.mode, " Fast");
    EXPECT_EQ(tree.convert.widthIn, -1.0);
    // widthMm stays unset because only the inch width was given; the two widths are separate
    // optionals.
    EXPECT_EQ(tree.convert.widthMm, std::nullopt);
    EXPECT_EQ(tree.convert.maxColors, 6);
    EXPECT_EQ(tree.convert.palette, "#fff,");
    EXPECT_TRUE(tree.convert.retype);
    EXPECT_FALSE(tree.convert.cmyk);
    // The options left out keep their defaults: q8, 12000 tokens, r12 and journal.
    EXPECT_EQ(tree.convert.precision, "q8");
    EXPECT_EQ(tree.convert.maxTokens, 12000);
    EXPECT_EQ(tree.convert.dxfVersion, "r12");
    EXPECT_EQ(tree.convert.variant, "journal");
}

// Positional inputs may be interleaved with options and are collected in the order typed;
// "--formats" takes only the single word after it.
TEST(CommandTree, BatchTakesInputsAmongItsOptions) {
    CommandTree tree;
    tree.parse({"batch", "a.png", "--formats", "svg,dxf", "dir", "-r"});
    EXPECT_EQ(tree.batch.inputs, (std::vector<std::string>{"a.png", "dir"}));
    EXPECT_TRUE(tree.batch.recursive);
    EXPECT_EQ(tree.batch.formats, "svg,dxf");
    EXPECT_EQ(tree.batch.outDir, "./quorvel_out");
}

// serve-native defaults to port 47821. 70000 is above the 16-bit port range, -1 is below it and
// "http" is not a number, and all three must throw during parsing.
TEST(CommandTree, ServeNativeDefaultsAndPortRange) {
    CommandTree defaults;
    defaults.parse({"serve-native"});
    EXPECT_EQ(defaults.serveNative.port, 47821);
    EXPECT_FALSE(defaults.serveNative.noToken);
    EXPECT_EQ(defaults.serveNative.precision, "q8");

    for (const char* port : {"70000", "-1", "http"}) {
        CommandTree tree;
        EXPECT_THROW(tree.parse({"serve-native", "--port", port}), CLI::ParseError) << port;
    }
}

// CLI11 reports help and version requests as ParseError subclasses with exit code 0, so the
// non-zero check separates real refusals from those requests. The cases cover a missing input or
// output, bad numbers, an option without a value, a wrongly capitalised command, an unknown flag
// and an unknown help topic.
TEST(CommandTree, RejectionsAreParseErrorsWithANonZeroCode) {
    const std::vector<std::vector<std::string>> rejected{
        {"batch"},
        {"facetor", "in.png"},
        {"retype", "in.png", "-o", "x.svg"},
        {"convert", "in.png", "-o", "x.svg", "--max-tokens", "abc"},
        {"trace", "in.png", "-o", "x.svg", "--width-mm", "wide"},
        {"trace", "in.png", "-o"},
        {"Convert"},
        {"-V"},
        {"version", "--bogus"},
        {"help", "nothing"},
    };
    for (const auto& arguments : rejected) {
        CommandTree tree;
        try {
            tree.parse(arguments);
            // This line is reached only when parse returned normally, which means the command line
            // was accepted.
            ADD_FAILURE() << "accepted " << testing::PrintToString(arguments);
        } catch (const CLI::ParseError& error) {
            EXPECT_NE(error.get_exit_code(), 0) << testing::PrintToString(arguments);
        }
    }
}

}  // namespace
