/*
 * Checks approxPathBBox, which bounds paths made only of absolute straight commands, and
 * stripSyntheticBackground, which removes a leading full-canvas shape or background group from a
 * root. Each stripping case parses a body inside a bare root and is judged against a 1024 square.
 * A final group of checks shows the removed element vanishing from the output and the role of the
 * list of candidate rectangles.
 */
#include "base/svg/postprocess_background.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Postprocess::PathBBox;

// The box holds minimum and maximum corners: points (-5,5) and (3,2) give {-5, 2, 3, 5}, and
// ".5e1" reads as 5. Relative commands, curves, a lone coordinate, text with no leading command
// and empty data all give nullopt.
TEST(Postprocess, ApproxPathBBox) {
    struct Case {
        const char* d;
        std::optional<PathBBox> box;
    } cases[] = {
        {"M0 0 L1024 0 L1024 1024 L0 1024 Z", PathBBox{0, 0, 1024, 1024}},
        {"M0,0H1024V1024H0Z", PathBBox{0, 0, 1024, 1024}},
        {"M-5 .5e1 L3 2", PathBBox{-5, 2, 3, 5}},
        {"m0 0 l10 10", std::nullopt},
        {"M0 0 C1 1 2 2 3 3", std::nullopt},
        {"M5", std::nullopt},
        {"Z", std::nullopt},
        {"", std::nullopt},
        {"10 10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Postprocess::approxPathBBox(c.d), c.box) << c.d;
}

// Returns whether anything was removed, and serialises the root into after when asked.
bool stripped(const std::string& body, std::vector<ViewBox> rects, std::string* after = nullptr) {
    XMLDocument doc = XMLDocument::parse("<svg>" + body + "</svg>");
    XMLElement root = doc.root();
    bool removed = Postprocess::stripSyntheticBackground(root, rects);
    if (after) *after = doc.serializeRoot();
    return removed;
}

TEST(Postprocess, StripSyntheticBackground) {
    const std::vector<ViewBox> square = {{0, 0, 1024, 1024}};
    struct Case {
        std::string body;
        bool removed;
    } cases[] = {
        {"<rect width=\"1024\" height=\"1024\"/>", true},
        {"<rect width=\"100%\" height=\"1024\"/>", false},
        {"<rect x=\"30\" width=\"994\" height=\"1024\"/>", true},
        {"<rect x=\"50\" width=\"974\" height=\"1024\"/>", false},
        {"<rect x=\"px\" width=\"1024\" height=\"1024\"/>", true},
        {"<path d=\"M0 0H1024V1024H0Z\"/>", true},
        {"<path d=\"M0 0h1024v1024h-1024z\"/>", false},
        {"<circle r=\"2000\"/>", false},
        {"<defs/><linearGradient/><rect width=\"1024\" height=\"1024\"/>", true},
        {"<path d=\"M1 1L2 2\"/><rect width=\"1024\" height=\"1024\"/>", false},
        {"<g id=\"Background\"><rect width=\"1024\" height=\"1024\"/><path d=\"M0 0L1024 1024\"/></g>", true},
        {"<g id=\"bg\"><rect width=\"1024\" height=\"1024\"/><rect width=\"10\" height=\"10\"/></g>", false},
        {"<g id=\"canvas-bg\"/>", false},
        {"<g id=\"layer\"><rect width=\"1024\" height=\"1024\"/></g>", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(stripped(c.body, square), c.removed) << c.body;

    std::string after;
    EXPECT_TRUE(stripped("<defs/><rect width=\"1024\" height=\"1024\"/><path d=\"M1 1\"/>", square, &after));
    EXPECT_EQ(after, "<svg><defs/><path d=\"M1 1\"/></svg>");
    // With no candidate rectangles nothing is removed.
    EXPECT_FALSE(stripped("<rect width=\"1024\" height=\"1024\"/>", {}));
    // A background covering only the image's part of the canvas passes against that rectangle.
    EXPECT_TRUE(stripped("<rect y=\"256\" width=\"1024\" height=\"512\"/>", {{0, 0, 1024, 1024}, {0, 256, 1024, 512}}));
}

} // namespace
} // namespace qv
