// The call frame shared by every qv_vec_ work function, checked through the C interface.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "vec/ffi_frame.h"
#include "vec/include/quorvel_vec.h"

namespace {

// A C call's status and the message it left, empty when none.
struct CallResult {
    int32_t status;
    std::string message;
};

// Runs a C call with a fresh error slot and takes its message back from the library.
CallResult call(const std::function<int32_t(char**)>& c_call) {
    // Any non-NULL start value shows whether the entry point clears the slot before it might fail.
    char* err = reinterpret_cast<char*>(0x1);  // must be cleared on entry
    const int32_t status = c_call(&err);
    // Copied before freeing, since the message belongs to the library.
    CallResult result{status, err != nullptr ? std::string(err) : std::string()};
    qv_vec_free_string(err);
    return result;
}

const char kSvg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
// An 'a' followed by a byte that never appears in valid UTF-8.
const char kBadUtf8[] = "a\xff";

// Shared output targets for cases that need a valid pointer in some slots; the cases here all
// fail.
char* text_slot = nullptr;
uint8_t* bytes_slot = nullptr;
size_t length_slot = 0;
uint32_t size_slot = 0;

// One failing call, its label and the exact message it must leave.
struct FrameCase {
    const char* label;
    std::function<int32_t(char**)> c_call;
    const char* expected_message;
};

// Makes gtest print the label instead of the raw bytes of the case.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.label;
}

class FrameChecks : public testing::TestWithParam<FrameCase> {};

// Each case fails with status 1 and the message of the first check it trips.
TEST_P(FrameChecks, FailWithTheFirstFailingCheckInOrder) {
    const CallResult result = call(GetParam().c_call);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message, GetParam().expected_message);
}

// Output checks come before any input check, so every case below also passes bad input.
INSTANTIATE_TEST_SUITE_P(
    OutputsBeforeInputs, FrameChecks,
    testing::Values(
        FrameCase{"trace_out_svg",
                  [](char** e) { return qv_vec_trace_facetor_rgba(nullptr, 0, 0, 0, 0, 0, 0, nullptr, e); },
                  "out_svg must not be null"},
        FrameCase{"render_out_len",
                  [](char** e) {
                      // Only the length output is NULL; each entry point has its own wording for
                      // output faults.
                      return qv_vec_render_svg_rgba(nullptr, 1, 1, nullptr, &bytes_slot, nullptr, &size_slot,
                                                    &size_slot, e);
                  },
                  "Output pointer must not be null"},
        FrameCase{"render_ex_out_height",
                  [](char** e) {
                      // Here only the height output, the last before the error slot, is NULL.
                      return qv_vec_render_svg_rgba_ex(nullptr, 1, 1, nullptr, 1, &bytes_slot, &length_slot,
                                                       &size_slot, nullptr, e);
                  },
                  "Output pointer must not be null"},
        FrameCase{"render_pdf_out_len",
                  [](char** e) { return qv_vec_render_svg_pdf(nullptr, 1, 1, &bytes_slot, nullptr, e); },
                  "Output pointer must not be null"},
        FrameCase{"normalize", [](char** e) { return qv_vec_normalize_svg(nullptr, nullptr, e); },
                  "out_svg must not be null"},
        FrameCase{"normalize_viewbox",
                  [](char** e) { return qv_vec_normalize_viewbox_svg(nullptr, 0, nullptr, e); },
                  "Output string pointer must not be null"},
        FrameCase{"clip_replace",
                  [](char** e) {
                      // Every input is also NULL, so the output message proves output checks run
                      // first.
                      return qv_vec_clip_replace_region(nullptr, nullptr, nullptr, 0, 0, 1, 1, 0, 0, 1, 1,
                                                        nullptr, e);
                  },
                  "Output string pointer must not be null"},
        FrameCase{"analyze", [](char** e) { return qv_vec_analyze_fabrication(nullptr, nullptr, e); },
                  "Output string pointer must not be null"},
        FrameCase{"editability", [](char** e) { return qv_vec_compute_editability(nullptr, nullptr, e); },
                  "Output string pointer must not be null"},
        FrameCase{"cut_ready",
                  [](char** e) { return qv_vec_prepare_cut_ready(nullptr, nullptr, nullptr, e); },
                  "Output string pointer must not be null"},
        FrameCase{"dxf_len",
                  [](char** e) { return qv_vec_export_dxf(nullptr, nullptr, &bytes_slot, nullptr, e); },
                  "Output byte pointers must not be null"},
        FrameCase{"eps_bytes",
                  [](char** e) { return qv_vec_export_eps(nullptr, nullptr, nullptr, &length_slot, e); },
                  "Output byte pointers must not be null"},
        FrameCase{"preset_zip_len",
                  [](char** e) {
                      // The zip length output is NULL while both other outputs are given.
                      return qv_vec_apply_preset(nullptr, nullptr, &text_slot, &bytes_slot, nullptr, e);
                  },
                  "Output pointers must not be null"},
        FrameCase{"list_presets", [](char** e) { return qv_vec_list_presets(nullptr, e); },
                  "Output string pointer must not be null"}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    InputTexts, FrameChecks,
    testing::Values(
        FrameCase{
            "trace_rgba_null",
            [](char** e) { return qv_vec_trace_facetor_rgba(nullptr, 1, 1, 0, 0, 0, 0, &text_slot, e); },
            "rgba pointer must not be null"},
        FrameCase{"trace_overflow_before_any_pixel_is_read",
                  [](char** e) {
                      static const uint8_t pixel[4] = {};
                      // With four bytes a pixel the size is 2^31 times 2^31 times 4, which is 2^64
                      // and past any 64-bit size; the overflow must be caught before the single
                      // pixel is read.
                      return qv_vec_trace_facetor_rgba(pixel, 1u << 31, 1u << 31, 0, 0, 0, 0, &text_slot, e);
                  },
                  "Image dimensions overflow"},
        FrameCase{"normalize_null_svg", [](char** e) { return qv_vec_normalize_svg(nullptr, &text_slot, e); },
                  "Null pointer passed for svg_utf8"},
        FrameCase{"render_pdf_bad_svg",
                  [](char** e) { return qv_vec_render_svg_pdf(kBadUtf8, 64, 64, &bytes_slot, &length_slot, e); },
                  "Invalid UTF-8 in svg_utf8: invalid utf-8 sequence of 1 bytes from index 1"},
        FrameCase{"render_pdf_page_size",
                  [](char** e) { return qv_vec_render_svg_pdf(kSvg, 0, 64, &bytes_slot, &length_slot, e); },
                  "Invalid PDF page size 0x64"},
        FrameCase{"render_bad_svg_before_bad_background",
                  [](char** e) {
                      // Both texts are bad; the SVG text is checked first.
                      return qv_vec_render_svg_rgba_ex(kBadUtf8, 1, 1, kBadUtf8, 0, &bytes_slot, &length_slot,
                                                       &size_slot, &size_slot, e);
                  },
                  "Invalid UTF-8 in svg_utf8: invalid utf-8 sequence of 1 bytes from index 1"},
        FrameCase{"render_bad_background",
                  [](char** e) {
                      return qv_vec_render_svg_rgba(kSvg, 1, 1, kBadUtf8, &bytes_slot, &length_slot,
                                                    &size_slot, &size_slot, e);
                  },
                  "Invalid UTF-8 in background_hex_or_null: invalid utf-8 sequence of 1 bytes "
                  "from index 1"},
        FrameCase{"clip_null_region_after_parent",
                  [](char** e) {
                      // The region is NULL and the group text is bad; the region fault is reported
                      // since it is checked first.
                      return qv_vec_clip_replace_region(kSvg, nullptr, kBadUtf8, 0, 0, 1, 1, 0, 0, 1, 1,
                                                        &text_slot, e);
                  },
                  "Null pointer passed for region_svg_utf8"},
        FrameCase{"clip_null_parent",
                  [](char** e) {
                      // A NULL parent is reported before the bad group text.
                      return qv_vec_clip_replace_region(nullptr, kSvg, nullptr, 0, 0, 1, 1, 0, 0, 1, 1,
                                                        &text_slot, e);
                  },
                  "Null pointer passed for parent_svg_utf8"},
        FrameCase{"clip_bad_group",
                  [](char** e) {
                      return qv_vec_clip_replace_region(kSvg, kSvg, kBadUtf8, 0, 0, 1, 1, 0, 0, 1, 1,
                                                        &text_slot, e);
                  },
                  "Invalid UTF-8 in group_id_or_null: invalid utf-8 sequence of 1 bytes from "
                  "index 1"},
        FrameCase{"dxf_bad_options",
                  [](char** e) {
                      // The text ends inside a multi-byte sequence, giving the incomplete form of
                      // the message.
                      static const char cut[] = "ab\xe2";
                      return qv_vec_export_dxf(kSvg, cut, &bytes_slot, &length_slot, e);
                  },
                  "Invalid UTF-8 in options_json: incomplete utf-8 byte sequence from index 2"},
        FrameCase{"preset_null_svg_before_options",
                  [](char** e) {
                      // A NULL SVG is reported before the options text is looked at.
                      return qv_vec_apply_preset(nullptr, kBadUtf8, &text_slot, &bytes_slot, &length_slot, e);
                  },
                  "Null pointer passed for svg_utf8"}),
    [](const auto& info) { return std::string(info.param.label); });

// Incomplete means the text ended inside a sequence that began at the given index; invalid gives
// the sequence's start and its length in bytes, as with the case whose fault starts at index 1 and
// spans two bytes.
TEST(FrameUtf8, DescribesTheFirstFaultAsTheDecoderDoes) {
    struct Case {
        std::string bytes;
        const char* description;  // nullptr: valid
    };
    const Case cases[] = {
        {"plain ascii", nullptr},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", nullptr},  // two-, three- and four-byte forms
        {"a\xff", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"ab\xe2", "incomplete utf-8 byte sequence from index 2"},
        {"\xf0\x9f\x98", "incomplete utf-8 byte sequence from index 0"},
        {"\xe2\x41", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"x\xe2\x82\x41", "invalid utf-8 sequence of 2 bytes from index 1"},
        {"\xf0\x9f\x98\x41", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong
        {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
        {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
        {"ok\xe2\x82\xac\xc3", "incomplete utf-8 byte sequence from index 5"},
    };
    for (const Case& c : cases) {
        const auto fault = qv::vec::describe_utf8_fault(c.bytes);
        if (c.description == nullptr) {
            EXPECT_FALSE(fault.has_value()) << c.bytes;
        } else {
            ASSERT_TRUE(fault.has_value()) << c.description;
            EXPECT_EQ(*fault, c.description);
        }
    }
}

// Without an error slot a failure changes nothing: result variables keep their values, here
// sentinels that are never dereferenced.
TEST(FrameOutputs, FailedCallLeavesResultVariablesAndNoMessageWithoutErrorSlot) {
    char* previous = reinterpret_cast<char*>(0x5);
    char* svg = previous;
    EXPECT_EQ(qv_vec_normalize_svg(nullptr, &svg, nullptr), QV_VEC_STATUS_FAILURE);
    EXPECT_EQ(svg, previous);

    char* json = previous;
    uint8_t* zip = reinterpret_cast<uint8_t*>(0x7);
    // Fails because the zip length output is NULL; the JSON and zip outputs keep their old values.
    EXPECT_EQ(qv_vec_apply_preset(kSvg, nullptr, &json, &zip, nullptr, nullptr), QV_VEC_STATUS_FAILURE);
    EXPECT_EQ(json, previous);
    EXPECT_EQ(zip, reinterpret_cast<uint8_t*>(0x7));
}

// ffi_guard turns any exception other than FfiFailure, standard or not, into the internal status
// with a message naming the entry point; the exception's own text is not passed on.
TEST(FrameGuard, ContainsEveryUnexpectedExceptionAsStatusTwo) {
    using qv::vec::ffi_guard;
    const CallResult thrown = call([](char** e) {
        return ffi_guard("qv_vec_normalize_svg", e, [] { throw std::out_of_range("index 9"); });
    });
    EXPECT_EQ(thrown.status, QV_VEC_STATUS_INTERNAL);
    EXPECT_EQ(thrown.message, "Unexpected panic inside qv_vec_normalize_svg");

    const CallResult non_standard =
        call([](char** e) { return ffi_guard("qv_vec_export_eps", e, [] { throw 42; }); });
    EXPECT_EQ(non_standard.status, QV_VEC_STATUS_INTERNAL);
    EXPECT_EQ(non_standard.message, "Unexpected panic inside qv_vec_export_eps");

    // A NULL error slot still gives the status, and a body that returns normally gives OK.
    EXPECT_EQ(ffi_guard("qv_vec_export_eps", nullptr, [] { throw std::logic_error("x"); }), QV_VEC_STATUS_INTERNAL);
    EXPECT_EQ(ffi_guard("qv_vec_export_eps", nullptr, [] {}), QV_VEC_STATUS_OK);
}

// An FfiFailure gives status 1 with its text; the NUL bytes become spaces, so all ten characters
// reach the C string.
TEST(FrameMessages, NulBytesInAMessageArriveAsSpaces) {
    const CallResult result = call([](char** e) {
        return qv::vec::ffi_guard("qv_vec_list_presets", e,
                                  [] { throw qv::vec::FfiFailure(std::string("bad\0value\0", 10)); });
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message, "bad value ");
}

// hand_over_text refuses text with a NUL byte, reports its zero-based position after the given
// prefix, and leaves the output NULL.
TEST(FrameHandOver, TextWithNulFailsWithItsPositionAndStoresNothing) {
    char* out = nullptr;
    const CallResult result = call([&](char** e) {
        return qv::vec::ffi_guard("qv_vec_normalize_svg", e, [&] {
            qv::vec::hand_over_text(std::string_view("<svg\0/>", 7), &out, "SVG contains NUL byte: ");
        });
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message, "SVG contains NUL byte: nul byte found in provided data at position: 4");
    EXPECT_EQ(out, nullptr);

    // On success the output is a copy that the caller releases with qv_vec_free_string.
    ASSERT_EQ(qv::vec::ffi_guard("qv_vec_normalize_svg", nullptr,
                                 [&] { qv::vec::hand_over_text("<svg/>", &out, ""); }),
              0);
    EXPECT_STREQ(out, "<svg/>");
    qv_vec_free_string(out);
}

// An empty byte result still gives a non-NULL pointer with length 0, and that pointer can be freed
// with length 0.
TEST(FrameHandOver, EmptyByteResultIsANonNullPlaceholderThatReleasesToNothing) {
    uint8_t* out = nullptr;
    size_t length = 99;
    qv::vec::hand_over_bytes(qv::vec::OwnedBytes(), &out, &length);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(length, 0u);
    qv_vec_free_bytes(out, 0);

    const uint8_t payload[] = {1, 2, 3};
    // copy_of fills the result from the given bytes, handed over with their count.
    qv::vec::hand_over_bytes(qv::vec::OwnedBytes::copy_of(payload), &out, &length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(out[2], 3);
    qv_vec_free_bytes(out, length);

    // Releasing NULL is harmless, even with a nonzero length.
    qv_vec_free_string(nullptr);
    qv_vec_free_bytes(nullptr, 4);
}

TEST(FrameVersion, IsOneStaticText) {
    EXPECT_STREQ(qv_vec_version(), "0.1.0");
    // The same pointer comes back on every call, so the version text needs no freeing.
    EXPECT_EQ(qv_vec_version(), qv_vec_version());
}

}  // namespace
