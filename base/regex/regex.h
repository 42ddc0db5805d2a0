#pragma once
// The one regular-expression wrapper of the system (PCRE2, 8-bit, UTF-8 subjects).
// Patterns use the PCRE2 syntax, which agrees with the usual Perl/ICU forms
// (\s, \d, \w, \b, lazy quantifiers, non-capturing groups). Matching never recurses
// on the machine stack, so long model output cannot overflow it.
// A compiled Regex is immutable and may be shared between threads.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum RegexFlags : unsigned {
    kRegexNone = 0,
    kRegexCaseless = 1u << 0,  // ignore case
    kRegexDotAll = 1u << 1,    // "." also matches line ends
    kRegexMultiline = 1u << 2, // ^ and $ match at line starts and ends
};

// One match. Offsets are byte offsets into the subject; the views point into the
// subject passed to the search, so they live as long as it does.
struct RegexMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    // Index 0 is the whole match; a group that did not take part is nullopt.
    std::vector<std::optional<std::string_view>> groups;

    std::string_view text() const { return groups.empty() || !groups[0] ? std::string_view{} : *groups[0]; }
    bool has(std::size_t group) const { return group < groups.size() && groups[group].has_value(); }
    // The group's text, or an empty view when it did not take part.
    std::string_view group(std::size_t index) const { return has(index) ? *groups[index] : std::string_view{}; }
    // Byte offset of a participating group inside the subject.
    std::size_t groupStart(std::size_t index, std::string_view subject) const {
        return static_cast<std::size_t>(groups[index]->data() - subject.data());
    }
};

class Regex {
public:
    // Throws RegexError with PCRE2's message when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned flags = kRegexNone);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The first match starting at or after byte offset `from`.
    std::optional<RegexMatch> search(std::string_view subject, std::size_t from = 0) const;
    // True when the pattern matches the whole subject.
    bool fullMatch(std::string_view subject) const;
    // All matches from left to right without overlap (an empty match advances by one character).
    std::vector<RegexMatch> findAll(std::string_view subject) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qv
