// The code preview: its colouring passes, the text view's redraw rules, and the stage's width
// rules, wrapping, font size, find and error state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>

#include "app/views/stage/code_find_bar.h"
#include "app/views/stage/code_highlighting.h"
#include "app/views/stage/code_preview_stage.h"
#include "app/views/stage/code_text_view.h"
#include "app/views/stage/tests/stage_test_support.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// Returns the colour role of the run covering one character, or plain text when no run covers it.
// Runs are half-open, so a run starting at 10 with length 4 covers positions 10 to 13.
CodeColourRole roleAt(const QString& text, CodeExportFormat format, int position) {
    for (const CodeColourRun& run : codeColourRuns(text, format))
        if (position >= run.start && position < run.start + run.length)
            return run.role;
    return CodeColourRole::text;
}

// Looks up the role at the first occurrence of the needle at or after from. A missing needle gives
// position -1, which no run covers, so the result is plain text rather than a failure.
CodeColourRole roleOf(const QString& text, CodeExportFormat format, const QString& needle, int from = 0) {
    return roleAt(text, format, text.indexOf(needle, from));
}

// Each check picks a character where two colouring passes could both claim it, and expects the
// later pass's role.
TEST(CodeColouring, LaterPassesWinWhereTheyOverlap) {
    const QString tsx = QStringLiteral(
        "import React from 'react';\n"
        "const label = \"return the export\";\n"
        "// see \"quoted\" and <Tag> here\n"
        "export default function Art() { return <svg viewBox=\"0 0 10 10\" />; }\n");
    const auto f = CodeExportFormat::reactTSX;
    EXPECT_EQ(roleOf(tsx, f, "import"), CodeColourRole::keyword);
    // "return" is a keyword, but it lies inside a double-quoted string, so the string pass wins.
    EXPECT_EQ(roleOf(tsx, f, "return the"), CodeColourRole::string) << "a keyword inside a string is orange";
    // This string sits on a // line, so the comment pass wins over the string pass.
    EXPECT_EQ(roleOf(tsx, f, "\"quoted\""), CodeColourRole::comment) << "a string inside // takes the comment colour";
    EXPECT_EQ(roleOf(tsx, f, "<Tag>"), CodeColourRole::comment);
    // The first "<svg" is outside any comment, so it keeps the tag role, and the attribute inside
    // it keeps its own role.
    EXPECT_EQ(roleOf(tsx, f, "<svg"), CodeColourRole::tag);
    EXPECT_EQ(roleOf(tsx, f, "viewBox"), CodeColourRole::attributeName);
    // A function name is not a keyword and gets no run.
    EXPECT_EQ(roleOf(tsx, f, "Art"), CodeColourRole::text);
    // The second argument is false here and in every other call in this document.
    EXPECT_EQ(codeColour(CodeColourRole::string, false), QColor(255, 149, 0));
}

// The same text is checked under both SVG formats, so the minified form must colour exactly like
// the indented one.
TEST(CodeColouring, SVGFormatsHaveNoKeywordsAndCommentsSpanLines) {
    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\">\n<rect style=\"x\" type=\"y\"/>\n"
        "<!-- a comment\nover two lines -->\n<style>a{}</style></svg>");
    for (auto f : {CodeExportFormat::svg, CodeExportFormat::svgMinified}) {
        // roleOf finds the first "style=", which is the attribute on rect, not the later style
        // element.
        EXPECT_EQ(roleOf(svg, f, "style="), CodeColourRole::attributeName);
        EXPECT_EQ(roleOf(svg, f, "type="), CodeColourRole::attributeName);
        EXPECT_EQ(roleOf(svg, f, "a{}"), CodeColourRole::text) << "no keyword pass in SVG";
        // The block comment opens on one line and closes on the next, so text on its second line
        // is still a comment.
        EXPECT_EQ(roleOf(svg, f, "over two"), CodeColourRole::comment);
        // "//" inside the namespace address makes the rest of its line a comment.
        EXPECT_EQ(roleOf(svg, f, "www.w3"), CodeColourRole::comment);
        // "width=" follows the // in the namespace address on the same line, so it falls in the
        // comment too.
        EXPECT_EQ(roleOf(svg, f, "width="), CodeColourRole::comment);
    }
    // Under vueSFC the keyword pass runs, and "style>" inside the <style> tag still takes the
    // keyword role.
    EXPECT_EQ(roleOf(svg, CodeExportFormat::vueSFC, "style>"), CodeColourRole::keyword) << "a keyword even inside a tag";
}

// The limit is inclusive: a text of exactly kLongestColouredCode characters is coloured, and one
// more character turns colouring off entirely.
TEST(CodeColouring, TextsOverTheLimitStayUncoloured) {
    const QString tag = QStringLiteral("<g/>");
    // The filler is sized so the four-character tag ends at the limit. The assertion on the next
    // line pins that limit at 60000, which puts the tag at position 59996.
    QString exact = QString(kLongestColouredCode - tag.size(), QLatin1Char('x')) + tag;
    ASSERT_EQ(exact.size(), 60000);
    EXPECT_FALSE(codeColourRuns(exact, CodeExportFormat::svg).empty());
    EXPECT_EQ(roleAt(exact, CodeExportFormat::svg, 59996), CodeColourRole::tag);
    // Prepending one character makes the text 60001 long, over the limit, so no runs are produced
    // at all, not even for the tag.
    exact.prepend(QLatin1Char('x'));
    EXPECT_TRUE(codeColourRuns(exact, CodeExportFormat::svg).empty());
    // An empty text also yields no runs.
    EXPECT_TRUE(codeColourRuns(QString(), CodeExportFormat::svg).empty());
}

// QTextCursor::charFormat reports the format of the character before the cursor. The cursor
// therefore goes one past the position to read that character's own colour.
QColor shownColourAt(QPlainTextEdit* text, int position) {
    QTextCursor cursor(text->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

// This mirrors the pure colouring limit on the real widget. Every run, including one 60000
// characters in, must reach the shown document.
TEST(CodeTextView, ColoursTheWholeDocumentAndSixtyThousandAndOneIsPlain) {
    CodeTextView view;
    // The text is 59996 filler characters plus "<g/>", exactly 60000 characters, with the tag
    // starting at 59996.
    const QString coloured = QString(59996, QLatin1Char('x')) + "<g/>";
    // The fields, as these tests use them, are text, format, wrapping, font size in points and a
    // find counter.
    view.update({coloured, CodeExportFormat::svg, false, 12, 0});
    EXPECT_EQ(shownColourAt(view.textView(), 59996), codeColour(CodeColourRole::tag, false));
    // One leading character makes the text 60001 long and moves the tag to 59997. The tag must now
    // show in the palette's ordinary text colour.
    const QString plain = QLatin1Char('x') + coloured;
    view.update({plain, CodeExportFormat::svg, false, 12, 0});
    EXPECT_EQ(shownColourAt(view.textView(), 59997), view.palette().color(QPalette::Text));
}

// The window and view are sized and shown so that the text can scroll. The 400-line text is long
// enough to give the vertical bar a non-zero middle.
TEST(CodeTextView, FontChangesColourAgainWithoutScrollingAndWrappingAloneDoesNothing) {
    QWidget window;
    window.resize(400, 300);
    auto* view = new CodeTextView(&window);
    view->resize(400, 300);
    window.show();
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("<path id=\"p%1\" d=\"M0 0L10 10\"/>\n").arg(line);
    view->update({text, CodeExportFormat::svg, false, 12, 0});
    // Colouring happens on the event loop, so the count is read only after pending events run.
    testing::settleEvents();
    const int coloured = view->colouringCount();
    auto* bar = view->textView()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    ASSERT_GT(kept, 0);

    // Changing only the wrapping flag must not trigger another colouring pass.
    view->update({text, CodeExportFormat::svg, true, 12, 0});
    EXPECT_EQ(view->colouringCount(), coloured) << "wrapping alone colours nothing anew";
    // A font size change recolours exactly once. It must also keep the scroll position off the
    // top.
    view->update({text, CodeExportFormat::svg, true, 14, 0});
    testing::settleEvents();
    EXPECT_EQ(view->colouringCount(), coloured + 1);
    EXPECT_GT(bar->value(), 0) << "a font change keeps the reader's place";
    // Appending "<g/>" makes a different text. A new text resets the scroll to the top.
    view->update({text + "<g/>", CodeExportFormat::svg, true, 14, 0});
    testing::settleEvents();
    EXPECT_EQ(bar->value(), 0) << "a new text starts at the top";
}

// A change in the find counter opens the find bar. It does so on the next event-loop turn, not
// during update.
TEST(CodeTextView, AFindCounterChangeOpensTheFindBarOnTheNextTurn) {
    QWidget window;
    auto* view = new CodeTextView(&window);
    window.show();
    view->update({"<svg><path/><path/></svg>", CodeExportFormat::svg, false, 12, 0});
    testing::settleEvents();
    // The starting counter of 0 is not a change, so the bar stays hidden.
    EXPECT_FALSE(view->findBar()->isVisible()) << "a counter at 0 opens nothing";
    view->update({"<svg><path/><path/></svg>", CodeExportFormat::svg, false, 12, 1});
    // The counter is now 1, but the bar only opens after events settle, as the next check shows.
    EXPECT_FALSE(view->findBar()->isVisible());
    testing::settleEvents();
    ASSERT_TRUE(view->findBar()->isVisible());
    // Typing into the field selects the first match at once. The summary counts the current match
    // against all matches.
    QTest::keyClicks(view->findBar()->field(), "path");
    EXPECT_EQ(view->textView()->textCursor().selectedText(), "path");
    EXPECT_EQ(view->findBar()->matchSummary(), "1 of 2");
    // Return moves to the next match, and past the last match it wraps back to the first.
    QTest::keyClick(view->findBar()->field(), Qt::Key_Return);
    EXPECT_EQ(view->findBar()->matchSummary(), "2 of 2");
    QTest::keyClick(view->findBar()->field(), Qt::Key_Return);
    EXPECT_EQ(view->findBar()->matchSummary(), "1 of 2") << "wraps at the end";
    // Escape closes the bar.
    QTest::keyClick(view->findBar()->field(), Qt::Key_Escape);
    EXPECT_FALSE(view->findBar()->isVisible());
}

// The fixture holds one finished session whose facetor candidate carries "<svg/>". It sets code
// mode, the React TSX format and generated code before the stage is built.
class CodePreviewTest : public ::testing::Test {
  protected:
    CodePreviewTest() {
        testing::showSessions(vm, {testing::finishedSession(
                                      "art", testing::resultOf({testing::candidateNamed("facetor", 0.9, "<svg/>")}, "facetor"))});
        vm.script([](StudioViewState& s) {
            s.canvasMode = CanvasDisplayMode::code;
            s.codeFormat = CodeExportFormat::reactTSX;
            s.codePreviewText = "export default function Art() {}";
        });
        // The stage is a child of window, so window deletes it. Because vm is declared first, it
        // is destroyed after window and outlives the stage that refers to it.
        stage = new CodePreviewStage(vm, &window);
        window.show();
    }
    RecordingStudioViewModel vm;
    QWidget window;
    CodePreviewStage* stage;
};

// The picker becomes a segmented control at 860 wide and above, and falls back to a menu below.
// The copy button drops its format name below 620.
TEST_F(CodePreviewTest, WidthRulesOfThePickerAndTheCopyButton) {
    struct Case {
        double width;
        bool segmented;
        const char* copy;
    };
    // Each pair sits on either side of a threshold: 859 and 860 for the picker, 619 and 620 for
    // the copy label.
    const Case cases[] = {{859, false, "Copy React TSX"}, {860, true, "Copy React TSX"},
                          {619, false, "Copy"},           {620, false, "Copy React TSX"}};
    for (const Case& c : cases) {
        stage->setAvailableWidth(c.width);
        EXPECT_EQ(stage->showsSegmentedPicker(), c.segmented) << c.width;
        EXPECT_NE(testing::visibleButton(stage, c.copy), nullptr) << c.width;
    }
    // At 859 the picker is a QComboBox, so the menu can be found and its accessible name and
    // current format read.
    stage->setAvailableWidth(859);
    auto* menu = stage->findChild<QComboBox*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->accessibleName(), "Format");
    EXPECT_EQ(menu->currentText(), "React TSX");
    EXPECT_EQ(testing::visibleButton(stage, "Copy React TSX")->toolTip(), "Copy React TSX code");
    // The copy button only forwards to the view model, which records one copyCurrentCode call.
    testing::visibleButton(stage, "Copy React TSX")->click();
    EXPECT_EQ(vm.count("copyCurrentCode"), 1u);
}

// While the user has never pressed the wrap button, wrapping follows the format and is on for
// minified SVG only. After one press, format changes stop touching it.
TEST_F(CodePreviewTest, MinifiedSVGTurnsWrappingOnUntilTheUserPressesWrap) {
    EXPECT_FALSE(stage->wrapLines());
    vm.setCodeFormat(CodeExportFormat::svgMinified);
    // After the format change, refresh asks the view model to regenerate the code once.
    stage->refresh();
    EXPECT_TRUE(stage->wrapLines());
    EXPECT_EQ(vm.count("refreshCodePreview"), 1u) << "a format change regenerates the code";
    // With wrapping on, the toggle offers to disable it.
    EXPECT_NE(testing::visibleButton(stage, "Disable line wrapping"), nullptr);
    vm.setCodeFormat(CodeExportFormat::svg);
    stage->refresh();
    EXPECT_FALSE(stage->wrapLines());
    // With wrapping off, the toggle reads "Wrap long lines". Pressing it pins the user's choice.
    testing::visibleButton(stage, "Wrap long lines")->click();
    EXPECT_TRUE(stage->wrapLines());
    // Neither the switch to minified SVG nor the switch to vueSFC changes wrapping after the
    // press.
    vm.setCodeFormat(CodeExportFormat::svgMinified);
    stage->refresh();
    vm.setCodeFormat(CodeExportFormat::vueSFC);
    stage->refresh();
    EXPECT_TRUE(stage->wrapLines()) << "after one press format changes leave wrapping alone";
}

// Twelve presses each way are more than enough to reach either bound from the starting size. The
// size clamps at 10 and 18, and each button disables at its own bound.
TEST_F(CodePreviewTest, FontSizeStaysWithinTenAndEighteen) {
    auto* smaller = testing::visibleButton(stage, "Decrease code font size");
    auto* larger = testing::visibleButton(stage, "Increase code font size");
    ASSERT_TRUE(smaller && larger);
    for (int i = 0; i < 12; ++i)
        smaller->click();
    EXPECT_EQ(stage->fontSize(), 10);
    EXPECT_FALSE(smaller->isEnabled());
    for (int i = 0; i < 12; ++i)
        larger->click();
    EXPECT_EQ(stage->fontSize(), 18);
    EXPECT_FALSE(larger->isEnabled());
    // At the top bound only the increase button is disabled.
    EXPECT_TRUE(smaller->isEnabled());
    // The size label must read "18 pt" somewhere in the stage.
    bool shown = false;
    for (QLabel* label : stage->findChildren<QLabel*>())
        shown = shown || label->text() == "18 pt";
    EXPECT_TRUE(shown);
}

// A generation error with no text disables Find and Copy. The error offers Retry and, for a
// non-SVG format, a switch to raw SVG.
TEST_F(CodePreviewTest, AFailedGenerationShowsTheErrorWithRetry) {
    vm.script([](StudioViewState& s) {
        s.codePreviewText.clear();
        s.codePreviewError = "Could not generate React TSX: bad path data";
    });
    stage->refresh();
    EXPECT_FALSE(testing::visibleButton(stage, "Find")->isEnabled());
    EXPECT_FALSE(testing::visibleButton(stage, "Copy React TSX")->isEnabled());
    // Retry asks the view model to regenerate the code.
    testing::visibleButton(stage, "Retry")->click();
    EXPECT_EQ(vm.count("refreshCodePreview"), 1u);
    // "View Raw SVG" requests the svg format from the view model, which records it. The script on
    // the next lines then puts the state in that format.
    testing::visibleButton(stage, "View Raw SVG")->click();
    EXPECT_EQ(vm.codeFormat(), CodeExportFormat::svg);
    vm.script([](StudioViewState& s) { s.codeFormat = CodeExportFormat::svg; });
    stage->refresh();
    // With the format already SVG, switching to raw SVG would change nothing, so only Retry is
    // offered.
    EXPECT_EQ(testing::visibleButton(stage, "View Raw SVG"), nullptr) << "the plain SVG offers Retry alone";
    EXPECT_NE(testing::visibleButton(stage, "Retry"), nullptr);
}

// With no generated code, the stage shows the selected candidate's own SVG. With no sessions at
// all, the text is empty and Find and Copy are disabled.
TEST_F(CodePreviewTest, WithoutGeneratedCodeTheRawSVGShowsAndWithoutAnyTextFindAndCopyRest) {
    vm.script([](StudioViewState& s) { s.codePreviewText.clear(); });
    stage->refresh();
    // The "<svg/>" shown here is the candidate SVG given in the fixture.
    EXPECT_EQ(stage->textView()->textView()->toPlainText(), "<svg/>");
    EXPECT_TRUE(testing::visibleButton(stage, "Find")->isEnabled());
    vm.script([](StudioViewState& s) { s.sessions.clear(); });
    stage->refresh();
    EXPECT_TRUE(stage->textView()->textView()->toPlainText().isEmpty());
    EXPECT_FALSE(testing::visibleButton(stage, "Find")->isEnabled());
    EXPECT_FALSE(testing::visibleButton(stage, "Copy React TSX")->isEnabled());
}

// The Find button raises the stage's find trigger by one. The trigger reaches the text view as its
// find counter, and the bar then opens after events settle.
TEST_F(CodePreviewTest, FindButtonOpensTheFindBar) {
    testing::visibleButton(stage, "Find")->click();
    EXPECT_EQ(stage->findTrigger(), 1);
    testing::settleEvents();
    EXPECT_TRUE(stage->textView()->findBar()->isVisible());
    EXPECT_EQ(testing::visibleButton(stage, "Find")->toolTip(), "Find in code (Ctrl+F)");
}

}  // namespace
}  // namespace qv::app
