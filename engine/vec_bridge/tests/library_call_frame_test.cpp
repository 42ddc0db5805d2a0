// The string-result frame, fed by library calls that hand back real library-owned strings, so
// the sanitizer build sees every release.

#include "engine/vec_bridge/library_call_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"

namespace {

using qv::FerroxVecError;
using qv::FerroxVecBridge::callStringResult;

// Runs a call through callStringResult with a known fallback text and returns the error it throws;
// a call that succeeds throws logic_error, so no case can pass silently.
FerroxVecError failureOf(const std::function<int32_t(char**, char**)>& call) {
    try {
        callStringResult("Unknown fallback", call);
    } catch (const FerroxVecError& error) {
        return error;
    }
    throw std::logic_error("the call did not fail");
}

TEST(StringResultFrame, ReturnsTheLibraryText) {
    // A success code with text placed in out gives that text back.
    const std::string text = callStringResult("Unknown fallback", [](char** out, char** err) {
        return qv::vec::ffi_guard("qv_vec_normalize_svg", err,
                                  [&] { qv::vec::hand_over_text("<svg/>", out, ""); });
    });
    EXPECT_EQ(text, "<svg/>");
}

TEST(StringResultFrame, TurnsEveryFailureIntoFerroxFailureWithCodeAndText) {
    struct Case {
        const char* label;
        std::function<int32_t(char**, char**)> call;
        int32_t code;
        const char* description;
    };
    // Each description is the prefix, the code in parentheses, then the library's message, or the
    // fallback when none was set. A zero code with no text still fails, and an error message wins
    // over text that was also handed back.
    const Case cases[] = {
        {"library message carried unchanged",
         [](char** out, char** err) { return qv_vec_normalize_svg(nullptr, out, err); }, 1,
         "Ferrox vector engine error (1): Null pointer passed for svg_utf8"},
        {"internal failure",
         [](char**, char** err) {
             // A C++ exception inside ffi_guard comes back as code 2, with a message naming the
             // function.
             return qv::vec::ffi_guard("qv_vec_analyze_fabrication", err,
                                       [] { throw std::out_of_range("i"); });
         },
         2, "Ferrox vector engine error (2): Unexpected panic inside qv_vec_analyze_fabrication"},
        {"success without a result", [](char**, char**) { return 0; }, 0,
         "Ferrox vector engine error (0): Unknown fallback"},
        {"failure without a message", [](char**, char**) { return 1; }, 1,
         "Ferrox vector engine error (1): Unknown fallback"},
        {"failure that still returned a text",
         [](char** out, char** err) {
             qv::vec::hand_over_text("partial", out, "");
             qv::vec::ffi_set_error(err, "late failure");
             return 1;
         },
         1, "Ferrox vector engine error (1): late failure"},
    };
    // Kind, code and description are checked for every case, labelled so that a failure names its
    // case.
    for (const Case& c : cases) {
        const FerroxVecError error = failureOf(c.call);
        EXPECT_EQ(error.kind(), FerroxVecError::Kind::ferroxFailure) << c.label;
        EXPECT_EQ(error.code(), c.code) << c.label;
        EXPECT_EQ(error.errorDescription(), c.description) << c.label;
    }
}

// An invalidInput error carries its text alone, with no prefix or code, and its message equals
// errorDescription.
TEST(FerroxVecErrorDescription, InvalidInputIsItsTextAlone) {
    const FerroxVecError error = FerroxVecError::invalidInput("Render dimensions must be non-negative.");
    EXPECT_EQ(error.kind(), FerroxVecError::Kind::invalidInput);
    EXPECT_STREQ(error.what(), "Render dimensions must be non-negative.");
    EXPECT_EQ(error.message(), error.errorDescription());
}

}  // namespace
