/*
 * Loads a size-capped tokenizer JSON into id-to-text maps for the vocabulary and the added tokens,
 * finds the required special and prompt tokens, and turns ids back into UTF-8 text. The
 * constructor fills everything decode reads: vocabByID, addedByID and unicodeToByte, plus the
 * fixed prompt ids and vocabSize. decode prefers an added token's content, maps vocabulary text
 * back to raw bytes through the byte alphabet, and lastly replaces ill-formed UTF-8 using
 * nextScalar, the same decoder that reads the token text.
 */
#include "model/tokenizer/byte_level_tokenizer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/files/regular_file.h"

namespace qv::model {
namespace {

// Tokenizer files of vocabularies this size run to some ten megabytes; past this it is no tokenizer
// and parsing it would only fill the memory.
constexpr std::size_t kMaxTokenizerBytes = 128u << 20;

// These contents are matched byte for byte against the added tokens' contents.
const std::string kBeginOfSentence =
    "<\xEF\xBD\x9C"
    "begin\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";
const std::string kEndOfSentence =
    "<\xEF\xBD\x9C"
    "end\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>";
const std::string kImage = "<image>";
const std::string kSpaceSVG = "\xC4\xA0SVG";  // U+0120 then SVG: a space followed by SVG
const std::string kColon = ":";

// The byte-level alphabet: printable bytes stand for the characters of the same code,
// the other 68 bytes, in increasing order, for U+0100 onwards.
std::unordered_map<char32_t, std::uint8_t> byteAlphabet() {
    std::unordered_map<char32_t, std::uint8_t> map;
    // Non-printable bytes take the next free scalar in byte order. Bytes 0 to 32 therefore get
    // U+0100 to U+0120, so U+0120 maps back to byte 32, the space in kSpaceSVG.
    char32_t next = 0x100;
    for (int b = 0; b < 256; ++b) {
        const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
        map[printable ? char32_t(b) : next++] = std::uint8_t(b);
    }
    return map;
}

// Decodes one scalar at `i`, advancing it; an ill-formed sequence gives none and advances
// past its maximal ill-formed prefix (at least one byte).
bool nextScalar(const std::string& s, std::size_t& i, char32_t& c) {
    // Callers must ensure that i < s.size().
    const auto b0 = std::uint8_t(s[i]);
    int extra;
    // lo and hi bound only the first continuation byte. E0 and F0 raise the floor to refuse
    // overlong forms, ED lowers the ceiling to refuse surrogates, and F4 lowers it so the result
    // stays at or below U+10FFFF. The loop then resets both to 80..BF.
    char32_t lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
        c = b0;
        ++i;
        return true;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        ++i;
        return false;
    }
    ++i;
    for (int k = 0; k < extra; ++k, lo = 0x80, hi = 0xBF) {
        // A truncated or out-of-range continuation stops here, with i already past the lead byte
        // and any accepted continuations. For example, E2 82 followed by a letter consumes two
        // bytes and leaves the letter for the next call.
        if (i >= s.size() || std::uint8_t(s[i]) < lo || std::uint8_t(s[i]) > hi)
            return false;
        c = (c << 6) | (std::uint8_t(s[i]) & 0x3F);
        ++i;
    }
    return true;
}

std::string repairUTF8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        char32_t c;
        // A well-formed scalar is copied as its original bytes; each ill-formed stretch becomes
        // one replacement character.
        if (nextScalar(bytes, i, c))
            out.append(bytes, start, i - start);
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

}  // namespace

TokenizerError::TokenizerError(Kind k, const std::string& text)
    : std::runtime_error((k == Kind::invalidJSON ? "Invalid tokenizer.json: "
                                                 : "Missing required token in tokenizer.json: ") +
                         text),
      kind(k) {}

ByteLevelTokenizer::ByteLevelTokenizer(const std::filesystem::path& tokenizerURL) {
    const nlohmann::json root =
        nlohmann::json::parse(Files::readRegularFile(tokenizerURL, kMaxTokenizerBytes, Files::Links::follow));
    const auto missingVocab = [] {
        return TokenizerError(TokenizerError::Kind::invalidJSON, "Missing model.vocab dictionary");
    };
    if (!root.is_object() || !root.contains("model") || !root["model"].is_object() ||
        !root["model"].contains("vocab") || !root["model"]["vocab"].is_object())
        throw missingVocab();
    std::unordered_map<std::string, std::int64_t> vocab;
    for (const auto& [text, id] : root["model"]["vocab"].items()) {
        // A single non-integer id rejects the whole vocabulary with the same error as a missing
        // one.
        if (!id.is_number_integer())
            throw missingVocab();
        vocab[text] = id.get<std::int64_t>();
        // When two entries share an id, the one iterated last keeps it in vocabByID.
        vocabByID[id.get<std::int64_t>()] = text;
    }

    std::unordered_map<std::string, std::int64_t> addedByContent;
    if (root.contains("added_tokens") && root["added_tokens"].is_array()) {
        for (const auto& token : root["added_tokens"]) {
            // Malformed added-token entries are skipped rather than rejected. A missing or
            // non-boolean special counts as not special.
            if (!token.is_object() || !token.contains("id") || !token["id"].is_number_integer() ||
                !token.contains("content") || !token["content"].is_string())
                continue;
            const auto id = token["id"].get<std::int64_t>();
            const auto content = token["content"].get<std::string>();
            const bool special =
                token.contains("special") && token["special"].is_boolean() && token["special"].get<bool>();
            addedByID[id] = {content, special};
            addedByContent[content] = id;
        }
    }

    auto require = [](const std::unordered_map<std::string, std::int64_t>& map, const std::string& text) {
        const auto it = map.find(text);
        if (it == map.end())
            throw TokenizerError(TokenizerError::Kind::missingRequiredToken, text);
        return it->second;
    };
    bosTokenID = require(addedByContent, kBeginOfSentence);
    eosTokenID = require(addedByContent, kEndOfSentence);
    imageTokenID = require(addedByContent, kImage);
    // The suffix tokens come from the ordinary vocabulary, not from the added tokens. The prompt
    // is BOS, then kImageTokens image ids, then the two suffix ids: 1060 ids in all.
    promptSuffixIDs = {require(vocab, kSpaceSVG), require(vocab, kColon)};
    promptTokenIDs.assign(1, bosTokenID);
    promptTokenIDs.insert(promptTokenIDs.end(), kImageTokens, imageTokenID);
    promptTokenIDs.insert(promptTokenIDs.end(), promptSuffixIDs.begin(), promptSuffixIDs.end());

    std::int64_t largest = 0;
    for (const auto& [id, text] : vocabByID) largest = std::max(largest, id);
    for (const auto& [id, token] : addedByID) largest = std::max(largest, id);
    // vocabSize covers the largest id in either map, gaps included. For example, vocabulary ids up
    // to 99 and an added id of 120 give 121.
    vocabSize = largest + 1;
    unicodeToByte = byteAlphabet();
}

std::string ByteLevelTokenizer::decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const {
    std::string bytes;
    bytes.reserve(ids.size() * 4);
    for (std::int64_t id : ids) {
        // Added tokens take precedence over a vocabulary entry with the same id and are copied as
        // their content, not through the byte alphabet.
        if (const auto added = addedByID.find(id); added != addedByID.end()) {
            if (!(skipSpecialTokens && added->second.second))
                bytes += added->second.first;
            continue;
        }
        const auto token = vocabByID.find(id);
        if (token == vocabByID.end())
            continue;
        const std::string& text = token->second;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            char32_t c;
            const bool wellFormed = nextScalar(text, i, c);
            // A scalar found in the alphabet becomes its single byte. Anything else, including an
            // ill-formed sequence, is copied as written.
            if (const auto byte = unicodeToByte.find(c); wellFormed && byte != unicodeToByte.end())
                bytes += char(byte->second);
            else
                bytes.append(text, start, i - start);
        }
    }
    // Repair runs once over the joined bytes, because a multi-byte character can be split across
    // tokens and only forms once they are joined.
    return repairUTF8(bytes);
}

}  // namespace qv::model
