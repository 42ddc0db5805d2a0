/*
 * Turns a code text into coloured runs. A role array holds one entry per UTF-16 unit. Each pass
 * that applies to the format paints its role over every span its pattern matches, and later passes
 * overwrite earlier ones. The array is then folded into consecutive runs of equal role. Patterns
 * compile once into a static array, and codeColour gives each role a fixed colour for the dark or
 * the light appearance.
 */
#include "app/views/stage/code_highlighting.h"

#include <array>
#include <cstdint>

#include <QRegularExpression>

namespace qv::app {
namespace {

struct Pass {
    CodeColourRole role;
    const char* pattern;
    bool svgFormats;  // runs for the two SVG formats too
};

// The order is the priority: a string inside a tag ends up as string, and anything inside a
// comment ends up as comment.
const std::array<Pass, 5> kPasses{{
    {CodeColourRole::tag, R"(</?[A-Za-z_][A-Za-z0-9:._-]*|/?>)", true},
    {CodeColourRole::attributeName, R"((?<=\s)[A-Za-z_:][A-Za-z0-9:._-]*(?=\s*=))", true},
    {CodeColourRole::keyword,
     R"(\b(import|struct|var|let|func|return|export|default|const|type|interface|from|template|script|style|some|View|Shape|Path|Color)\b)",
     false},
    {CodeColourRole::string, R"("[^"\n]*"|'[^'\n]*')", true},
    {CodeColourRole::comment, R"(<!--[\s\S]*?-->|//[^\n]*)", true},
}};

// Compiled once, on first use; a pattern that does not compile skips its pass.
const QRegularExpression& expression(std::size_t pass) {
    // The lambda runs once, on the first call; the language makes the initialisation of a
    // function-local static thread-safe.
    static const std::array<QRegularExpression, kPasses.size()> compiled = [] {
        std::array<QRegularExpression, kPasses.size()> all;
        for (std::size_t i = 0; i < kPasses.size(); ++i)
            all[i] = QRegularExpression(QString::fromUtf8(kPasses[i].pattern),
                                        QRegularExpression::UseUnicodePropertiesOption);
        return all;
    }();
    return compiled[pass];
}

bool isSVGFormat(CodeExportFormat format) {
    return format == CodeExportFormat::svg || format == CodeExportFormat::svgMinified;
}

}  // namespace

std::vector<CodeColourRun> codeColourRuns(const QString& text, CodeExportFormat format) {
    if (text.isEmpty() || text.size() > kLongestColouredCode)
        return {};
    // Every unit starts as plain text, so "<a>" gives three entries before any pass runs.
    std::vector<CodeColourRole> roles(static_cast<std::size_t>(text.size()), CodeColourRole::text);
    for (std::size_t pass = 0; pass < kPasses.size(); ++pass) {
        if (!kPasses[pass].svgFormats && isSVGFormat(format))
            continue;
        const QRegularExpression& pattern = expression(pass);
        if (!pattern.isValid())
            continue;
        for (auto matches = pattern.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            // The match offsets are UTF-16 offsets into the same text, so they index the role
            // array directly.
            std::fill(roles.begin() + match.capturedStart(), roles.begin() + match.capturedEnd(), kPasses[pass].role);
        }
    }
    std::vector<CodeColourRun> runs;
    // Adjacent equal roles merge: tag, tag, text becomes {0, 2, tag} followed by {2, 1, text}.
    for (int i = 0; i < static_cast<int>(roles.size()); ++i) {
        if (!runs.empty() && runs.back().role == roles[static_cast<std::size_t>(i)])
            ++runs.back().length;
        else
            runs.push_back({i, 1, roles[static_cast<std::size_t>(i)]});
    }
    return runs;
}

QColor codeColour(CodeColourRole role, bool dark) {
    switch (role) {
        case CodeColourRole::tag: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
        case CodeColourRole::attributeName: return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
        case CodeColourRole::keyword: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
        case CodeColourRole::string: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
        case CodeColourRole::comment: return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
        case CodeColourRole::text: break;
    }
    // Plain text, and any role the switch does not return for, gets the foreground colour.
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

}  // namespace qv::app
