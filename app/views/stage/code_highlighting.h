#pragma once
// The colouring of generated code: five regular-expression passes over the whole text, tags,
// attribute names, keywords (not in the SVG formats), quoted strings and comments, each laying
// its colour over the earlier ones, so comments win over strings and strings over keywords.

#include <vector>

#include <QColor>
#include <QString>

#include "app/model/interface_enums.h"

namespace qv::app {

// Longer texts are shown in the text colour alone: colouring them would stall the window.
inline constexpr int kLongestColouredCode = 60000;

enum class CodeColourRole { text, tag, attributeName, keyword, string, comment };

struct CodeColourRun {
    int start = 0;   // in UTF-16 units
    int length = 0;
    CodeColourRole role = CodeColourRole::text;

    friend bool operator==(const CodeColourRun&, const CodeColourRun&) = default;
};

// Runs covering the whole text in order; none for an empty text or one over the limit.
std::vector<CodeColourRun> codeColourRuns(const QString& text, CodeExportFormat format);

// The role's colour in the dark or light appearance.
QColor codeColour(CodeColourRole role, bool dark);

}  // namespace qv::app
