/*
 * Cleans and matches font family names for a text node's picker. normalizeFontFamily reduces a
 * declared list to its first unquoted family. sameFamilyName compares names ignoring case, and
 * firstSameName uses it so that matches take the spelling of the list searched. The expected order
 * is matchedFontCandidates, then currentFontFamily with that result, then fontChoices to split the
 * lists, with filteredFamilies narrowing a list for the search field.
 */
#include "app/views/inspector/font_choices.h"

#include <algorithm>

#include "base/strings/strings.h"

namespace qv::app::inspector {
namespace {

// Used only when no family is installed.
constexpr std::string_view kLastResortFamily = "Helvetica Neue";

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Needs at least two characters, so a lone quote mark is not taken as a pair.
bool quotedBy(std::string_view text, char quote) {
    return text.size() > 1 && text.front() == quote && text.back() == quote;
}

// Whitespace-only text counts as absent, so a blank override falls through to the declared family.
std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const std::string_view trimmed = strings::trim(*text);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

// Returns a pointer into names so callers copy that entry's spelling; null when none matches.
const std::string* firstSameName(const std::vector<std::string>& names, std::string_view name) {
    const auto found =
        std::find_if(names.begin(), names.end(), [&](const std::string& entry) { return sameFamilyName(entry, name); });
    return found == names.end() ? nullptr : &*found;
}

}  // namespace

std::string normalizeFontFamily(std::string_view family) {
    std::string_view first = family;
    // Only the first piece is used. If split yields none, the whole text stays; for example,
    // "'Inter', sans-serif" gives "'Inter'".
    for (std::string_view piece : strings::split(family, ",")) {
        first = piece;
        break;
    }
    std::string_view name = strings::trim(first);
    while (quotedBy(name, '"') || quotedBy(name, '\'')) name = strings::trim(name.substr(1, name.size() - 2));
    return std::string(name);
}

bool sameFamilyName(std::string_view a, std::string_view b) {
    // Installed family names are nearly always ASCII: compare those without building a string.
    if (isAscii(a) && isAscii(b))
        return a.size() == b.size() && strings::toLower(a) == strings::toLower(b);
    // Non-ASCII names go through QString's case-insensitive compare.
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

// Example: candidates {"arial", "Arial, sans"} with installed {"Arial"} both clean to a name
// matching "Arial", so the result is {"Arial"}.
std::vector<std::string> matchedFontCandidates(const std::vector<std::string>& candidates,
                                               const std::vector<std::string>& installed) {
    std::vector<std::string> matched;
    for (const std::string& candidate : candidates) {
        const std::string cleaned = normalizeFontFamily(candidate);
        if (cleaned.empty())
            continue;
        const std::string* installedName = firstSameName(installed, cleaned);
        const std::string& name = installedName ? *installedName : cleaned;
        // Checks against the results so far, so a later case variant of an earlier name is
        // dropped.
        if (!firstSameName(matched, name))
            matched.push_back(name);
    }
    return matched;
}

std::string currentFontFamily(const std::optional<std::string>& fontOverride,
                              const std::optional<std::string>& declaredFamily,
                              const std::vector<std::string>& matched, const std::vector<std::string>& installed) {
    // The first installed family is the fallback when the override and declared family are both
    // blank or clean to nothing.
    const std::string fallback = installed.empty() ? std::string(kLastResortFamily) : installed.front();
    std::optional<std::string> raw = nonBlank(fontOverride);
    if (!raw)
        raw = nonBlank(declaredFamily);
    if (!raw)
        return fallback;
    const std::string cleaned = normalizeFontFamily(*raw);
    if (cleaned.empty())
        return fallback;
    // Matched names are tried before installed ones, so an uninstalled candidate keeps its matched
    // spelling.
    if (const std::string* name = firstSameName(matched, cleaned))
        return *name;
    if (const std::string* name = firstSameName(installed, cleaned))
        return *name;
    // A name found nowhere comes back cleaned; fontChoices then lists it.
    return cleaned;
}

FontChoices fontChoices(const std::vector<std::string>& matched, const std::vector<std::string>& installed,
                        const std::string& currentFont) {
    FontChoices choices;
    choices.matched = matched;
    for (const std::string& family : installed)
        if (!firstSameName(matched, family))
            choices.others.push_back(family);
    // This check compares exactly, not ignoring case, so a case variant of a listed name counts as
    // unlisted and is put first in others.
    const bool listed = std::find(matched.begin(), matched.end(), currentFont) != matched.end() ||
                        std::find(choices.others.begin(), choices.others.end(), currentFont) != choices.others.end();
    if (!listed)
        choices.others.insert(choices.others.begin(), currentFont);
    return choices;
}

QStringList filteredFamilies(const QStringList& names, const QString& search) {
    const QString query = search.trimmed();
    if (query.isEmpty())
        return names;
    QStringList kept;
    for (const QString& name : names)
        if (name.contains(query, Qt::CaseInsensitive))
            kept.append(name);
    return kept;
}

}  // namespace qv::app::inspector
