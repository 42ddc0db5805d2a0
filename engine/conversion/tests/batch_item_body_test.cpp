/*
 * Checks encode and decode of the batch-item body as a pair. The tests cover a round trip of an
 * options record with every field changed, the exact refusal messages, and the handling of a blank
 * preset and of "cut-ready". Some tests hand decode raw JSON, so key names and fallbacks are
 * exercised directly and not only through encode.
 */
#include "engine/conversion/batch_item_body.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Json = nlohmann::json;

// Everything a client sets travels: what one side writes the other reads back.
TEST(BatchItemBody, WhatAClientWritesTheRouteReadsBack) {
    // Each field is moved off its default, so a key that encode drops or decode misreads shows up
    // as a mismatch below.
    ConversionOptions sent;
    sent.mode = NativeTraceMode::fast;
    sent.colorSnap = false;
    sent.stripBackground = false;
    sent.maxTokens = 77;
    sent.minSSIM = 0.25;
    sent.autoFallback = true;
    sent.palette = std::vector<std::string>{"#112233", "#445566"};
    sent.maxColors = 3;
    sent.monochromeCurrentColor = true;
    sent.retype = true;
    sent.outlineText = true;
    sent.presetID = "screenprint_dtf";
    sent.presetIncludeUnderbase = false;
    sent.presetVariant = "patent";
    sent.presetChokePt = 1.5;
    sent.presetTrapPt = 0.25;
    sent.presetRegistrationMarks = false;
    sent.expandStrokes = sent.weldSameColor = sent.knockoutOverlaps = true;
    sent.simplifyTolerance = 0.5;
    sent.formats = {BatchOutputFormat::png, BatchOutputFormat::cutSvg};
    // The fields are physical width, units, version and splines: 42 "in", DXF "R2000", splines on.
    sent.dxfOptions = {42.0, "in", "R2000", true};
    sent.epsCMYK = true;

    // The image path need not exist, because encode sends content only when the file can be read.
    const BatchItemBody::Decoded read = BatchItemBody::decode(BatchItemBody::encode("/nowhere/a.png", "logo", sent));
    EXPECT_EQ(read.stem, "logo");
    const ConversionOptions& got = read.options;
    EXPECT_EQ(got.mode, sent.mode);
    EXPECT_EQ(got.colorSnap, sent.colorSnap);
    EXPECT_EQ(got.stripBackground, sent.stripBackground);
    EXPECT_EQ(got.maxTokens, sent.maxTokens);
    EXPECT_EQ(got.minSSIM, sent.minSSIM);
    EXPECT_EQ(got.autoFallback, sent.autoFallback);
    EXPECT_EQ(got.palette, sent.palette);
    EXPECT_EQ(got.maxColors, sent.maxColors);
    EXPECT_EQ(got.monochromeCurrentColor, sent.monochromeCurrentColor);
    EXPECT_EQ(got.retype, sent.retype);
    EXPECT_EQ(got.outlineText, sent.outlineText);
    EXPECT_EQ(got.presetID, sent.presetID);
    EXPECT_EQ(got.presetIncludeUnderbase, sent.presetIncludeUnderbase);
    EXPECT_EQ(got.presetVariant, sent.presetVariant);
    EXPECT_EQ(got.presetChokePt, sent.presetChokePt);
    EXPECT_EQ(got.presetTrapPt, sent.presetTrapPt);
    EXPECT_EQ(got.presetRegistrationMarks, sent.presetRegistrationMarks);
    // No preset width was set. With a machine preset, encode sent the DXF width and units as the
    // preset's physical size, so decode fills 42 and "in".
    EXPECT_EQ(got.presetPhysicalWidth, 42.0);
    EXPECT_EQ(got.presetUnits, "in");
    EXPECT_TRUE(got.expandStrokes && got.weldSameColor && got.knockoutOverlaps);
    EXPECT_EQ(got.simplifyTolerance, sent.simplifyTolerance);
    EXPECT_EQ(got.formats, sent.formats);
    EXPECT_EQ(got.dxfOptions, sent.dxfOptions);
    EXPECT_EQ(got.epsCMYK, sent.epsCMYK);
}

TEST(BatchItemBody, RefusalsNameWhatWasSent) {
    // " Fast" is lower-cased but not trimmed, hence two spaces in the message. Mode is checked
    // before formats, so "gif" goes unreported. A bad format entry is quoted exactly as sent.
    const struct {
        Json body;
        std::string message;
    } cases[] = {
        {{{"mode", " Fast"}}, "Unsupported mode:  fast"},
        {{{"mode", "TURBO"}, {"formats", {"gif"}}}, "Unsupported mode: turbo"},
        {{{"formats", {"svg", " GIF "}}}, "Unsupported format:  GIF "},
    };
    for (const auto& c : cases) {
        try {
            BatchItemBody::decode(c.body);
            // Reached only if decode accepted a body it should refuse; the body is printed.
            ADD_FAILURE() << c.body;
        } catch (const BatchItemBody::InvalidBody& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(BatchItemBody, ABlankPresetIsSentAsItStandsAndCutReadyIsAPresetToo) {
    ConversionOptions blank;
    blank.presetID = " ";
    blank.dxfOptions.physicalWidth = 5;
    // A non-empty preset id is sent untrimmed. Trimmed, " " names no machine preset, so width 5 is
    // not sent as a physical size.
    const Json body = BatchItemBody::encode("/nowhere/a.png", "a", blank);
    EXPECT_EQ(body["preset_id"], " ");
    EXPECT_FALSE(body.contains("physical_width") || body.contains("units")) << "no machine preset to size";

    // "preset_id" wins over "preset". Trimmed and lower-cased it becomes "cut-ready", which also
    // turns cutReady on.
    const ConversionOptions cut = BatchItemBody::decode({{"preset_id", "Cut-Ready "}, {"preset", "cricut_vinyl"}}).options;
    EXPECT_TRUE(cut.cutReady);
    EXPECT_EQ(cut.presetID, "cut-ready");
}

}  // namespace
}  // namespace qv
