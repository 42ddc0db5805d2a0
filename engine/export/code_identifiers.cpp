// Identifiers and slugs from free-form names, by Unicode categories.
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "engine/export/code_export_p.h"
#include "engine/export/svg_code_exporter.h"

namespace qv::SVGCodeExporter {

namespace {

// One code point of a name and the bytes it takes.
struct Scalar {
    UChar32 codePoint;  // negative for a byte that is not UTF-8
    std::string_view bytes;
};

std::vector<Scalar> scalarsOf(std::string_view text) {
    std::vector<Scalar> scalars;
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t start = offset;
        UChar32 c;
        U8_NEXT(data, offset, length, c);
        scalars.push_back(
            {c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start))});
    }
    return scalars;
}

bool hasCategory(UChar32 c, uint32_t mask) {
    return c >= 0 && (U_GET_GC_MASK(c) & mask) != 0;
}

constexpr uint32_t kAlphanumeric = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;

// What TypeScript and Swift take inside and at the start of a name: Unicode's identifier
// characters (no superscript digits, no other symbols) and identifier starts (letters, never a
// combining mark or a digit).
bool isIdentifierPart(UChar32 c) {
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_XID_CONTINUE) && c != '_';
}
bool isIdentifierStart(UChar32 c) {
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_XID_START);
}

// The runs of characters the predicate takes, as views into the name.
template <typename Takes>
std::vector<std::vector<Scalar>> runsOf(std::string_view name, Takes takes) {
    std::vector<std::vector<Scalar>> runs(1);
    for (const Scalar& scalar : scalarsOf(name)) {
        if (takes(scalar.codePoint)) {
            runs.back().push_back(scalar);
        } else if (!runs.back().empty()) {
            runs.emplace_back();
        }
    }
    if (runs.back().empty())
        runs.pop_back();
    return runs;
}

// The runs of letters, marks and numbers.
std::vector<std::vector<Scalar>> alphanumericRuns(std::string_view name) {
    return runsOf(name, [](UChar32 c) { return hasCategory(c, kAlphanumeric); });
}

enum class CaseMapping { upper, lower };

// Full case mapping of a UTF-8 text in the root locale ("ß" upper-cases to "SS").
std::string mapCase(std::string_view text, CaseMapping mapping) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string wide(text.size() + 1, u'\0');
    int32_t wideLength = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    // A case mapping grows a text at most threefold.
    std::u16string mapped(static_cast<std::size_t>(wideLength) * 3 + 1, u'\0');
    const auto mapFunction = mapping == CaseMapping::upper ? u_strToUpper : u_strToLower;
    const int32_t mappedLength =
        mapFunction(mapped.data(), static_cast<int32_t>(mapped.size()), wide.data(), wideLength, "", &status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string out(static_cast<std::size_t>(mappedLength) * 3 + 1, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, mapped.data(), mappedLength,
                &status);
    if (U_FAILURE(status))
        return std::string(text);
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

bool isAsciiLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isAsciiUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

std::string sanitizeIdentifier(const std::string& name, const std::string& fallback) {
    std::string identifier;
    for (const auto& run : runsOf(name, isIdentifierPart)) {
        identifier += mapCase(run.front().bytes, CaseMapping::upper);
        for (std::size_t i = 1; i < run.size(); ++i) identifier += run[i].bytes;
    }
    // Upper-casing can yield characters of other kinds; whatever comes out must still be a name.
    const auto scalars = scalarsOf(identifier);
    if (scalars.empty() || !isIdentifierStart(scalars.front().codePoint))
        return fallback;
    for (const Scalar& scalar : scalars) {
        if (!isIdentifierPart(scalar.codePoint))
            return fallback;
    }
    return identifier;
}

namespace internal {

std::string sanitizeSlug(const std::string& name, const std::string& fallback) {
    std::string broken;
    broken.reserve(name.size() + name.size() / 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && isAsciiUpper(name[i]) && isAsciiLowerOrDigit(name[i - 1]))
            broken += '-';
        broken += name[i];
    }
    std::string slug;
    for (const auto& run : alphanumericRuns(broken)) {
        std::string piece;
        for (const Scalar& scalar : run) piece += scalar.bytes;
        if (!slug.empty())
            slug += '-';
        slug += mapCase(piece, CaseMapping::lower);
    }
    return slug.empty() ? fallback : slug;
}

}  // namespace internal
}  // namespace qv::SVGCodeExporter
