/*
 * Tests ByteLevelTokenizer read from a tokenizer.json written into the scratch directory. The
 * checks cover the fixed prompt, decoding, load failures, errors passed through, and the
 * vocabulary size. standardVocab and standardAdded make the base file, and the parameterised
 * suites reuse the Tokenizer fixture through multiple inheritance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "model/tensor/tests/scratch_directory.h"
#include "model/tokenizer/byte_level_tokenizer.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The same special-token text the scripted checkpoint writes.
const std::string kBOS =
    "<\xEF\xBD\x9C"
    "begin\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";
const std::string kEOS =
    "<\xEF\xBD\x9C"
    "end\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";

// Ids 10 and 11 are the prompt's " SVG" and ":". The others exercise byte-alphabet decoding, and
// "a" at 20 shares its id with an added token.
json standardVocab() {
    return {
        {"\xC4\xA0SVG", 10}, {":", 11},        {"\xC4\xA0svg", 12}, {"\xC4\x8A", 13}, {"\xE4\xB8\xAD", 14},
        {"\xC3\xA4", 15},    {"\xC2\xB8", 16}, {"<image>", 17},     {"a", 20}};
}

// Id 3 has no "special" key and is kept by skip-special decoding; id 20 is explicitly non-special.
json standardAdded() {
    return json::array({{{"id", 0}, {"content", kBOS}, {"special", true}},
                        {{"id", 1}, {"content", kEOS}, {"special", true}},
                        {{"id", 2}, {"content", "<image>"}, {"special", true}},
                        {{"id", 3}, {"content", "<plain>"}},
                        {{"id", 20}, {"content", "ADDED"}, {"special", false}}});
}

class Tokenizer : public testing::ScratchDirectory {
  protected:
    fs::path write(const json& root) { return writeText(root.dump()); }
    // Every write goes to the same path, so a test holds only one file at a time.
    fs::path writeText(const std::string& text) {
        const fs::path p = dir_ / "tokenizer.json";
        std::ofstream(p) << text;
        return p;
    }
    ByteLevelTokenizer standard() {
        return ByteLevelTokenizer(
            write({{"model", {{"vocab", standardVocab()}}}, {"added_tokens", standardAdded()}}));
    }
};

TEST_F(Tokenizer, BuildsTheFixedPrompt) {
    const auto t = standard();
    // 1060 = BOS + 1057 image tokens + " SVG" + ":".
    ASSERT_EQ(t.promptTokenIDs.size(), 1060u);
    EXPECT_EQ(t.promptTokenIDs[0], t.bosTokenID);
    // ASSERT inside the loop stops at the first wrong slot instead of reporting up to 1057
    // failures.
    for (std::size_t i = 1; i <= 1057; ++i) ASSERT_EQ(t.promptTokenIDs[i], 2);
    EXPECT_EQ(t.promptTokenIDs[1058], 10);
    EXPECT_EQ(t.promptTokenIDs[1059], 11);
    EXPECT_EQ(t.eosTokenID, 1);
    // 21 is the largest id in either list (20) plus one.
    EXPECT_EQ(t.vocabSize, 21);
    // One alphabet character for each of the 256 byte values.
    EXPECT_EQ(t.unicodeToByte.size(), 256u);
}

struct DecodeCase {
    std::vector<std::int64_t> ids;
    bool skipSpecial;
    std::string text;
};

class Decode : public Tokenizer, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decode, GivesTheText) {
    // A fresh tokenizer for each case, built from the standard file.
    EXPECT_EQ(standard().decode(GetParam().ids, GetParam().skipSpecial), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    ::testing::Values(DecodeCase{{20}, false, "ADDED"},  // added token wins over the vocabulary
                      DecodeCase{{1}, false, kEOS}, DecodeCase{{1}, true, ""},
                      DecodeCase{{3, 1}, true, "<plain>"},      // a non-special added token stays
                      DecodeCase{{12, 13}, false, " svg\n"},    // byte alphabet
                      DecodeCase{{14}, false, "\xE4\xB8\xAD"},  // outside the alphabet: its own UTF-8
                      DecodeCase{{15}, false, "\xEF\xBF\xBD"},  // U+00E4 is byte 0xE4 alone: ill-formed
                      DecodeCase{{15, 16, 16}, false, "\xE4\xB8\xB8"},  // completed by later bytes
                      DecodeCase{{999, 10}, false, " SVG"}));           // unknown ids are dropped

struct LoadFailure {
    std::string file;
    std::string message;
};

class LoadFailures : public Tokenizer, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailures, NameWhatIsMissing) {
    try {
        ByteLevelTokenizer t(writeText(GetParam().file));
        FAIL();
    } catch (const TokenizerError& e) {
        // The whole message has to match exactly, not just contain the expected text.
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

json withAdded(json added) {
    return {{"model", {{"vocab", standardVocab()}}}, {"added_tokens", std::move(added)}};
}

// A vocabulary whose values are not integers is reported like an absent one, and with no
// added_tokens the BOS token is named first.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailures,
    ::testing::Values(
        LoadFailure{R"({"model": {}})", "Invalid tokenizer.json: Missing model.vocab dictionary"},
        LoadFailure{R"({"model": {"vocab": {"a": "x"}}})",
                    "Invalid tokenizer.json: Missing model.vocab dictionary"},
        LoadFailure{json{{"model", {{"vocab", standardVocab()}}}}.dump(),
                    "Missing required token in tokenizer.json: " + kBOS},
        // "<image>" only in the vocabulary does not count.
        LoadFailure{
            withAdded(json::array({{{"id", 0}, {"content", kBOS}}, {{"id", 1}, {"content", kEOS}}})).dump(),
            "Missing required token in tokenizer.json: <image>"},
        LoadFailure{json{{"model", {{"vocab", {{":", 1}}}}}, {"added_tokens", standardAdded()}}.dump(),
                    "Missing required token in tokenizer.json: \xC4\xA0SVG"}));

TEST_F(Tokenizer, ParseErrorsAndUnreadableFilesPassThrough) {
    // JSON parse errors and a missing file surface as their own exception types, not as
    // TokenizerError.
    EXPECT_THROW(ByteLevelTokenizer(writeText("{")), json::parse_error);
    EXPECT_THROW(ByteLevelTokenizer(dir_ / "absent.json"), std::system_error);
}

TEST_F(Tokenizer, VocabularySizeCountsBothSides) {
    json vocab = standardVocab();
    // An id of 99 raises the size to 100, although "big" is the only entry above 20.
    vocab["big"] = 99;
    EXPECT_EQ(ByteLevelTokenizer(write({{"model", {{"vocab", vocab}}}, {"added_tokens", standardAdded()}}))
                  .vocabSize,
              100);
}

}  // namespace
}  // namespace qv::model
