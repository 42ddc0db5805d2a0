#pragma once
// The byte-level tokenizer of the on-device model. It reads the vocabulary and added
// tokens of a checkpoint's "tokenizer.json", builds the model's fixed prompt and turns
// generated ids back into text; it never encodes free text.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::model {

class TokenizerError : public std::runtime_error {
  public:
    enum class Kind { invalidJSON, missingRequiredToken };
    TokenizerError(Kind kind, const std::string& text);
    Kind kind;
};

class ByteLevelTokenizer {
  public:
    // Image placeholders in the prompt: one per image vector and the separator after them.
    static constexpr std::size_t kImageTokens = 1057;

    // Throws the file error when the file cannot be read, nlohmann's parse error when it is
    // not JSON, and TokenizerError when the vocabulary or a required token is missing.
    explicit ByteLevelTokenizer(const std::filesystem::path& tokenizerURL);

    // The ids' text; added tokens as their content (special ones dropped when asked),
    // vocabulary tokens through the byte alphabet, unknown ids dropped, ill-formed UTF-8
    // replaced by U+FFFD.
    std::string decode(const std::vector<std::int64_t>& ids, bool skipSpecialTokens) const;

    std::int64_t bosTokenID = 0;
    std::int64_t eosTokenID = 0;
    std::int64_t imageTokenID = 0;
    std::vector<std::int64_t> promptSuffixIDs;
    std::vector<std::int64_t> promptTokenIDs;
    std::int64_t vocabSize = 0;
    std::unordered_map<std::int64_t, std::string> vocabByID;
    std::unordered_map<std::int64_t, std::pair<std::string, bool>> addedByID;  // content, special
    std::unordered_map<char32_t, std::uint8_t> unicodeToByte;
};

}  // namespace qv::model
