#include "base/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace qv {

namespace {

std::string pcre2Message(int code) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (length < 0) {
        return "regular expression error " + std::to_string(code);
    }
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    ~Impl() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, unsigned flags) : impl_(std::make_unique<Impl>()) {
    // UCP makes \s, \d, \w and \b Unicode-aware; invalid UTF-8 in a subject simply
    // never matches a multi-byte character instead of failing the whole search.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (flags & kRegexCaseless) options |= PCRE2_CASELESS;
    if (flags & kRegexDotAll) options |= PCRE2_DOTALL;
    if (flags & kRegexMultiline) options |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                &errorCode, &errorOffset, nullptr);
    if (!impl_->code) {
        throw RegexError("Invalid regular expression at offset " + std::to_string(errorOffset) + ": " +
                         pcre2Message(errorCode));
    }
    // JIT is only a speed-up; the interpreter gives the same answers when it is unavailable.
    pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

namespace {

std::optional<RegexMatch> matchAt(const pcre2_code* code, std::string_view subject, std::size_t from,
                                  uint32_t options) {
    if (from > subject.size()) return std::nullopt;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) throw std::bad_alloc();
    // An empty string_view may carry a null pointer, which PCRE2 rejects with a non-zero length only.
    static const char empty = '\0';
    const char* base = subject.data() ? subject.data() : &empty;
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(base), subject.size(), from, options, data.get(),
                         nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The interpreter keeps its backtracking state on the heap and can go further.
        rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(base), subject.size(), from, options | PCRE2_NO_JIT,
                         data.get(), nullptr);
    }
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) throw RegexError("Regular expression match failed: " + pcre2Message(rc));
    uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    RegexMatch match;
    match.start = ovector[0];
    match.end = ovector[1];
    match.groups.resize(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        match.groups[i] = std::string_view(base + ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
    }
    // Groups beyond the highest one that matched are reported unset by PCRE2 as well,
    // but keep the vector as long as the pattern's group count so indexes stay valid.
    return match;
}

} // namespace

std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t from) const {
    return matchAt(impl_->code, subject, from, 0);
}

bool Regex::fullMatch(std::string_view subject) const {
    return matchAt(impl_->code, subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED).has_value();
}

std::vector<RegexMatch> Regex::findAll(std::string_view subject) const {
    std::vector<RegexMatch> matches;
    std::size_t position = 0;
    while (position <= subject.size()) {
        auto match = matchAt(impl_->code, subject, position, 0);
        if (!match) break;
        position = match->end;
        if (match->end == match->start) {
            // Step over one whole UTF-8 character so an empty match cannot repeat.
            ++position;
            while (position < subject.size() && (static_cast<unsigned char>(subject[position]) & 0xC0) == 0x80) {
                ++position;
            }
        }
        matches.push_back(std::move(*match));
    }
    return matches;
}

} // namespace qv
