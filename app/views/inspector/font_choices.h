#pragma once
// The font families a live text node's picker offers: the families text recovery matched for the
// node, cleaned and without repeats, then every other installed family; the family shown as
// current; and the search that narrows both lists as the user types.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

namespace qv::app::inspector {

// The first family of a declared family list, trimmed, with matching quotes (double or single,
// nested pairs one at a time) taken off: "\"Helvetica Neue\", Arial" → "Helvetica Neue". May be
// empty.
std::string normalizeFontFamily(std::string_view family);

// Whole-name comparison ignoring letter case (not locale-aware, no prefix matching).
bool sameFamilyName(std::string_view a, std::string_view b);

// The node's candidates cleaned, each written as the installed family when one matches it
// ignoring case, repeats (ignoring case) dropped; candidates not installed stay.
std::vector<std::string> matchedFontCandidates(const std::vector<std::string>& candidates,
                                               const std::vector<std::string>& installed);

// The family the picker marks as current: the node's font override, else its declared family
// (each counted only when not blank), cleaned and written as a matched or installed family when
// one matches; without either the first installed family, or "Helvetica Neue" with none installed.
std::string currentFontFamily(const std::optional<std::string>& fontOverride,
                              const std::optional<std::string>& declaredFamily,
                              const std::vector<std::string>& matched, const std::vector<std::string>& installed);

struct FontChoices {
    std::vector<std::string> matched;
    std::vector<std::string> others;  // installed families not matched; the current one first if neither list has it
};
FontChoices fontChoices(const std::vector<std::string>& matched, const std::vector<std::string>& installed,
                        const std::string& currentFont);

// The names that contain the search (trimmed; case-insensitive, anywhere in the name), in order;
// all of them for a blank search.
QStringList filteredFamilies(const QStringList& names, const QString& search);

}  // namespace qv::app::inspector
