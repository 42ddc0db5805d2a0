/*
 * Checks that the bridge's SVG operations return exactly what the library's C functions return for
 * the same input, and that on failure they throw the C call's own status and message. Each
 * expected value comes from calling the C API directly through callC, which hands the call two
 * out-pointers, copies any strings it set and frees both. The bridge result is then compared with
 * that value byte for byte. clipReplaceC fixes the third argument to "patch", which the bridge
 * calls also pass, so the two paths differ only in how clip and placement reach the library.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "vec/include/quorvel_vec.h"

namespace {

using qv::FerroxVecError;
using qv::NormalizedRect;
namespace Bridge = qv::FerroxVecBridge;

// A status of 0 is success, as the tests assert before using output.
struct CResult {
    int32_t status = 0;
    std::string output;
    std::string error;
};

// Both out-pointers start null, so a call that sets neither gives empty strings.
// qv_vec_free_string is called on both pointers, whether or not they are null.
CResult callC(const std::function<int32_t(char**, char**)>& call) {
    char* out = nullptr;
    char* err = nullptr;
    CResult result;
    result.status = call(&out, &err);
    // The text is copied into the result before the library's strings are freed below.
    if (out) result.output = out;
    if (err) result.error = err;
    qv_vec_free_string(out);
    qv_vec_free_string(err);
    return result;
}

// Rectangles go in as x, y, width, height: the clip first, then the placement. Neither is clamped
// here, so callers pass clamped values.
CResult clipReplaceC(const std::string& parent, const std::string& region, const NormalizedRect& clip,
                     const NormalizedRect& placement) {
    return callC([&](char** out, char** err) {
        return qv_vec_clip_replace_region(parent.c_str(), region.c_str(), "patch", clip.x, clip.y, clip.width,
                                          clip.height, placement.x, placement.y, placement.width,
                                          placement.height, out, err);
    });
}

// The wrapper throws the library's own status and message.
void expectLibraryFailure(const std::function<void()>& operation, const CResult& expected) {
    // The C call itself must have failed with a message; otherwise comparing against it would
    // prove nothing.
    ASSERT_NE(expected.status, 0);
    ASSERT_FALSE(expected.error.empty());
    try {
        operation();
        ADD_FAILURE() << "expected ferroxFailure: " << expected.error;
    } catch (const FerroxVecError& error) {
        EXPECT_EQ(error.kind(), FerroxVecError::Kind::ferroxFailure);
        EXPECT_EQ(error.code(), expected.status);
        EXPECT_EQ(error.message(), expected.error);
    }
}

const std::string kParent =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
    R"(<rect width="200" height="100" fill="#ff0000"/><text x="10" y="50">Hi</text></svg>)";
const std::string kRegion =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="50" height="50" viewBox="0 0 50 50">)"
    R"(<circle cx="25" cy="25" r="20" fill="#0000ff"/></svg>)";
const std::string kNotSvg = "<html><body/></html>";

TEST(FerroxVecBridgeSvgOps, NormalizationGivesTheLibraryText) {
    const CResult plain = callC([](char** out, char** err) { return qv_vec_normalize_svg(kParent.c_str(), out, err); });
    ASSERT_EQ(plain.status, 0) << plain.error;
    EXPECT_EQ(Bridge::normalizeSVG(kParent), plain.output);
    // The viewBox normalisation is compared for both values of preserveText, passed to C as 1 or
    // 0.
    for (bool preserveText : {false, true}) {
        const CResult viewBox = callC([&](char** out, char** err) {
            return qv_vec_normalize_viewbox_svg(kParent.c_str(), preserveText ? 1 : 0, out, err);
        });
        ASSERT_EQ(viewBox.status, 0) << viewBox.error;
        EXPECT_EQ(Bridge::normalizeViewBoxSVG(kParent, preserveText), viewBox.output) << preserveText;
    }
}

// CSS keywords match in any case: a square with a hole keeps its hole through normalisation.
TEST(FerroxVecBridgeSvgOps, NormalizationKeepsAFillRuleWrittenInAnyCase) {
    // The three spellings are mixed case, upper case and lower case with spaces around it. Each
    // must come out as lowercase evenodd.
    for (const char* rule : {"EvenOdd", "EVENODD", " evenodd "}) {
        const std::string svg = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="5 5 40 40">)") +
                                R"(<path fill-rule=")" + rule + R"(" d="M5 5H45V45H5Z M15 15H35V35H15Z"/></svg>)";
        EXPECT_NE(Bridge::normalizeViewBoxSVG(svg, false).find(R"(fill-rule="evenodd")"), std::string::npos) << rule;
    }
}

TEST(FerroxVecBridgeSvgOps, ClipReplaceUsesTheClampedClipAsPlacementWhenNoneIsGiven) {
    // Clamped into the unit square, x of -0.25 becomes 0 and the width that ended at 0.5 becomes
    // 0.5. The height from 0.5 to 1.25 becomes 0.5, which gives the value on the next line.
    const NormalizedRect outOfRange{-0.25, 0.5, 0.75, 0.75};
    const NormalizedRect clamped{0, 0.5, 0.5, 0.5};
    ASSERT_EQ(outOfRange.clamped(), clamped);
    const CResult expected = clipReplaceC(kParent, kRegion, clamped, clamped);
    ASSERT_EQ(expected.status, 0) << expected.error;
    // When no placement is given, the bridge must match a C call that used the clamped clip as
    // both clip and placement.
    EXPECT_EQ(Bridge::clipReplaceRegion(kParent, kRegion, outOfRange, std::nullopt, "patch"), expected.output);

    const NormalizedRect placement{0.5, 0.75, 1, 1};
    // The placement is clamped before the C call, while the bridge receives it unclamped and must
    // give the same text.
    const CResult placed = clipReplaceC(kParent, kRegion, clamped, placement.clamped());
    ASSERT_EQ(placed.status, 0) << placed.error;
    // This confirms that the placement really changes the output, so the two assertions test
    // different paths.
    EXPECT_NE(placed.output, expected.output);
    EXPECT_EQ(Bridge::clipReplaceRegion(kParent, kRegion, outOfRange, placement, "patch"), placed.output);
}

TEST(FerroxVecBridgeSvgOps, FailuresCarryTheLibraryStatusAndMessage) {
    // HTML input makes each operation fail in the library.
    expectLibraryFailure([] { Bridge::normalizeSVG(kNotSvg); },
                         callC([](char** out, char** err) { return qv_vec_normalize_svg(kNotSvg.c_str(), out, err); }));
    expectLibraryFailure([] { Bridge::normalizeViewBoxSVG(kNotSvg, true); }, callC([](char** out, char** err) {
                             return qv_vec_normalize_viewbox_svg(kNotSvg.c_str(), 1, out, err);
                         }));
    const NormalizedRect clip{0, 0, 0.5, 0.5};
    expectLibraryFailure([&] { Bridge::clipReplaceRegion(kParent, kNotSvg, clip, std::nullopt, "patch"); },
                         clipReplaceC(kParent, kNotSvg, clip, clip));
}

}  // namespace
