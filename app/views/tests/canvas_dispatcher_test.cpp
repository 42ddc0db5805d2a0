/*
 * Exercises CanvasDispatcher, which turns CanvasInputs into calls on three page functions for
 * assets, state and highlight and hands each call to a sink as a script statement. The tests pin
 * down when calls go out: none before pageLoaded, then all three in that order; afterwards only
 * those whose inputs changed; after pageLost, nothing until a reload sends everything again.
 * Assets that cannot be encoded stay pending while state and highlight are still sent.
 */
#include "app/views/canvas_dispatcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qv::app {
namespace {

// Records the statements the page would run.
struct DispatchRecorder {
    std::vector<std::string> statements;
    // Declared after statements so the vector is constructed before the sink that appends to it.
    CanvasDispatcher dispatcher{[this](const std::string& s) { statements.push_back(s); }};

    std::vector<std::string> functions() const {
        std::vector<std::string> names;
        for (const auto& s : statements) names.push_back(s.substr(0, s.find('(')));
        return names;
    }
    nlohmann::json argument(std::size_t i) const {
        const auto& s = statements.at(i);
        // Takes the text between the first '(' and the trailing ');' and parses it as JSON: for
        // "f(null);" of size 8 with '(' at 1, substr(2, 4) yields null.
        return nlohmann::json::parse(s.substr(s.find('(') + 1, s.size() - s.find('(') - 3));
    }
};

using Names = std::vector<std::string>;

CanvasInputs splitInputs() {
    CanvasInputs inputs;
    inputs.displayMode = CanvasDisplayMode::split;
    inputs.svgText = "<svg/>";
    inputs.origPngB64 = "iVBOR";
    inputs.origWidth = 64;
    inputs.origHeight = 48;
    return inputs;
}

TEST(CanvasDispatcher, NothingBeforeLoadThenAssetsStateAndHighlightOnceInOrder) {
    DispatchRecorder page;
    // Updates before the page has loaded send nothing; loading then sends the latest inputs once.
    page.dispatcher.update(splitInputs());
    page.dispatcher.update(splitInputs());
    EXPECT_TRUE(page.statements.empty());
    page.dispatcher.pageLoaded();
    EXPECT_EQ(page.functions(),
              (Names{"window.quorvelSetAssets", "window.quorvelSetState", "window.quorvelHighlightLayer"}));
    EXPECT_EQ(page.argument(0)["svgB64"], "PHN2Zy8+");
    EXPECT_EQ(page.argument(1)["mode"], "split");
    EXPECT_EQ(page.argument(1).count("pendingRegion"), 0u);
    EXPECT_EQ(page.statements[2], "window.quorvelHighlightLayer(null);");
    // Unchanged inputs after loading send nothing more.
    page.dispatcher.update(splitInputs());
    EXPECT_EQ(page.statements.size(), 3u);
}

TEST(CanvasDispatcher, OnlyWhatChangedIsSent) {
    DispatchRecorder page;
    auto inputs = splitInputs();
    page.dispatcher.update(inputs);
    page.dispatcher.pageLoaded();
    page.statements.clear();

    inputs.highlightedLayerId = "layer-2";
    page.dispatcher.update(inputs);
    EXPECT_EQ(page.statements, (Names{"window.quorvelHighlightLayer(\"layer-2\");"}));
    inputs.highlightedLayerId.reset();
    page.dispatcher.update(inputs);
    EXPECT_EQ(page.statements.back(), "window.quorvelHighlightLayer(null);");

    page.statements.clear();
    // Zoom and fit belong to the state call alone.
    inputs.zoomScale = 2;
    inputs.fitToWindow = false;
    page.dispatcher.update(inputs);
    EXPECT_EQ(page.functions(), (Names{"window.quorvelSetState"}));

    page.statements.clear();
    inputs.svgText = "<svg id='b'/>";
    page.dispatcher.update(inputs);
    // A new SVG resends the assets and, after them, the highlight.
    EXPECT_EQ(page.functions(), (Names{"window.quorvelSetAssets", "window.quorvelHighlightLayer"}));
}

// A page that went with its renderer gets nothing until it has loaded again, and then the latest
// inputs in full, as a page that never received anything.
TEST(CanvasDispatcher, ALostPageIsSentEverythingAgainOnceReloaded) {
    DispatchRecorder page;
    auto inputs = splitInputs();
    inputs.highlightedLayerId = "layer-1";
    page.dispatcher.update(inputs);
    page.dispatcher.pageLoaded();
    page.statements.clear();

    page.dispatcher.pageLost();
    EXPECT_FALSE(page.dispatcher.isLoaded());
    inputs.svgText = "<svg id='next'/>";
    page.dispatcher.update(inputs);
    EXPECT_TRUE(page.statements.empty());
    page.dispatcher.pageLoaded();
    EXPECT_EQ(page.functions(),
              (Names{"window.quorvelSetAssets", "window.quorvelSetState", "window.quorvelHighlightLayer"}));
    EXPECT_EQ(page.statements[2], "window.quorvelHighlightLayer(\"layer-1\");");
}

TEST(CanvasDispatcher, AbsentPicturesAndTinySizes) {
    DispatchRecorder page;
    CanvasInputs inputs;
    // A zero and a negative size are both sent as 1, absent pictures as empty strings, and the
    // backdrop defaults to darkGrid.
    inputs.origWidth = 0;
    inputs.origHeight = -3;
    inputs.pendingRegion = NormalizedRect{0.1, 0.2, 0.3, 0.4};
    page.dispatcher.update(inputs);
    page.dispatcher.pageLoaded();
    EXPECT_EQ(page.argument(0), nlohmann::json::parse(
                                    R"({"svgB64":"","origB64":"","diffB64":"","width":1,"height":1})"));
    EXPECT_EQ(page.argument(1)["pendingRegion"]["width"], 0.3);
    EXPECT_EQ(page.argument(1)["backdrop"], "darkGrid");
}

TEST(CanvasDispatcher, AssetsThatCannotBeEncodedAreRetriedAtTheNextFlush) {
    DispatchRecorder page;
    auto inputs = splitInputs();
    inputs.origPngB64 = std::string("iVBOR\xff", 6);  // not UTF-8: no JSON text can carry it
    page.dispatcher.update(inputs);
    page.dispatcher.pageLoaded();
    // The assets call is skipped while state and highlight still go out; flushing again changes
    // nothing until the inputs can be encoded.
    EXPECT_EQ(page.functions(), (Names{"window.quorvelSetState", "window.quorvelHighlightLayer"}));

    page.statements.clear();
    page.dispatcher.flush();
    EXPECT_TRUE(page.statements.empty());  // still unsendable, still pending

    inputs.origPngB64 = "iVBOR";
    page.dispatcher.update(inputs);
    EXPECT_EQ(page.functions(), (Names{"window.quorvelSetAssets", "window.quorvelHighlightLayer"}));
    EXPECT_EQ(page.argument(0)["origB64"], "iVBOR");
}

}  // namespace
}  // namespace qv::app
