// The history row: what it shows and says for each state, its badge and failure colours, the
// title cut in the middle, and the tile's picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <cmath>
#include <limits>

#include "app/services/testing/fake_thumbnail_store.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "app/views/window/session_row_view.h"

namespace qv::app {
namespace {

using testing::candidateNamed;
using testing::finishedSession;
using testing::resultOf;
using testing::sessionTitled;

// Wraps a finished session around a result with one candidate named greedy that is also the
// winner, so the row's match figure comes straight from ssim; the mode is set afterwards and
// overrides whatever finishedSession gave.
SessionItem completed(const std::string& title, TraceMode mode, double ssim) {
    SessionItem session = finishedSession(title, resultOf({candidateNamed("greedy", ssim)}, "greedy"));
    session.mode = mode;
    return session;
}

// One expected row state: the session shown, whether it is the one tracing here, and the status,
// visible status line and spoken summary the row must give for it.
struct RowCase {
    const char* name;
    SessionItem item;
    bool runningHere;
    SessionRowStatus status;
    QString line;
    QString summary;
};

TEST(SessionRowTexts, EachStateShowsItsLineAndSpeaksItsSentence) {
    // Flagged for QA but tracing here, to show that running wins over everything else the session
    // carries.
    SessionItem flaggedRunning = sessionTitled("logo.png", TraceMode::fast);
    flaggedRunning.needsQAReview = true;
    SessionItem flagged = completed("logo.png", TraceMode::fast, 0.9712);
    flagged.needsQAReview = true;
    // No result at all, only an error message, which is what makes the row count as failed.
    SessionItem failed = sessionTitled("broken.png");
    failed.errorMessage = "Decoding failed";
    // Carries both a result with a candidate and an error, to show the result takes precedence.
    SessionItem bothResultAndError = completed("both.png", TraceMode::accurate, 0.5);
    bothResultAndError.errorMessage = "late error";
    // A result whose candidate list is empty still counts as queued, not completed or failed.
    SessionItem noCandidates = sessionTitled("empty.png", TraceMode::accurate);
    noCandidates.result = resultOf({}, "none");
    // The winner name matches neither candidate, so the row falls back to the first candidate
    // (0.81), not the best one (0.99).
    SessionItem unmatchedWinner =
        finishedSession("other.png", resultOf({candidateNamed("a", 0.81), candidateNamed("b", 0.99)}, "zzz"));
    unmatchedWinner.mode = TraceMode::automatic;

    // The visible line keeps one decimal while the summary speaks whole percents: 0.9749 is 97.49,
    // shown as 97.5% but spoken as 97, whereas 0.975 is 97.5, which is spoken as 98 because a half
    // rounds away from zero.
    const std::vector<RowCase> cases{
        {"running hides the rest", flaggedRunning, true, SessionRowStatus::running, "Tracing\u2026",
         "logo.png, tracing in progress"},
        {"completed and flagged", flagged, false, SessionRowStatus::completed, "Fast \u00b7 97.1%",
         "logo.png, Fast mode, 97 percent match, needs QA review"},
        {"a half below rounds down", completed("a.png", TraceMode::automatic, 0.9749), false,
         SessionRowStatus::completed, "Auto \u00b7 97.5%", "a.png, Auto mode, 97 percent match"},
        {"a half rounds away from zero", completed("b.png", TraceMode::accurate, 0.975), false,
         SessionRowStatus::completed, "Accurate \u00b7 97.5%", "b.png, Accurate mode, 98 percent match"},
        {"failed", failed, false, SessionRowStatus::failed, "Failed", "broken.png, failed"},
        {"a result with candidates beats an error", bothResultAndError, false, SessionRowStatus::completed,
         "Accurate \u00b7 50.0%", "both.png, Accurate mode, 50 percent match"},
        {"a result without candidates is queued", noCandidates, false, SessionRowStatus::queued,
         "Queued \u00b7 Accurate", "empty.png, queued in Accurate mode"},
        {"queued in the tracer", sessionTitled("q.png", TraceMode::facetor), false, SessionRowStatus::queued,
         "Queued \u00b7 Vurur Arizu", "q.png, queued in Vurur Arizu mode"},
        {"an unknown winner reports the first candidate", unmatchedWinner, false, SessionRowStatus::completed,
         "Auto \u00b7 81.0%", "other.png, Auto mode, 81 percent match"},
    };
    // The store is shared, but each case builds a fresh row so that no state is carried from one
    // case into the next.
    testing::FakeThumbnailStore thumbnails;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRowView row(thumbnails);
        // The third argument is left false; the badge and failure tests below pass true to get the
        // selection colours.
        row.show(c.item, c.runningHere, false);
        EXPECT_EQ(row.status(), c.status);
        EXPECT_EQ(row.statusLineText(), c.line);
        EXPECT_EQ(row.summary(), c.summary);
        // The accessible name must be exactly the summary sentence.
        EXPECT_EQ(row.accessibleName(), c.summary);
    }
}

// A NaN match is shown as a dash rather than a number, and an infinite one is spoken as unknown;
// both go through the free functions without building a row.
TEST(SessionRowTexts, AMatchThatIsNoNumberIsNeitherShownNorSpokenAsOne) {
    EXPECT_EQ(sessionMatchText(std::nan("")), QStringLiteral("\u2013"));
    const SessionItem item = completed("n.png", TraceMode::fast, std::numeric_limits<double>::infinity());
    EXPECT_EQ(sessionRowSummary(item, false), QStringLiteral("n.png, Fast mode, unknown percent match"));
}

// The same row is shown three times: tracing here hides the badge even though the session is
// flagged; otherwise the badge takes the warning colours, and once the row is selected it takes
// the selection fill with white text.
TEST(SessionRowView, TheQABadgeShowsOnlyWhileNotTracedAndTakesTheSelectionColours) {
    testing::FakeThumbnailStore thumbnails;
    SessionRowView row(thumbnails);
    SessionItem item = completed("logo.png", TraceMode::fast, 0.9);
    item.needsQAReview = true;
    row.show(item, true, false);
    EXPECT_FALSE(row.showsQABadge());
    row.show(item, false, false);
    EXPECT_TRUE(row.showsQABadge());
    EXPECT_EQ(row.qaBadge()->fill(), WCAGStatusColors::warningFill());
    EXPECT_EQ(row.qaBadge()->textColour(), WCAGStatusColors::warningText());
    row.show(item, false, true);
    EXPECT_EQ(row.qaBadge()->fill(), WCAGStatusColors::selectedBadgeFill());
    EXPECT_EQ(row.qaBadge()->textColour(), QColor(Qt::white));
}

// Only the selection changes the failed label's text colour; the error message itself is never
// shown here.
TEST(SessionRowView, AFailedRowIsWhiteWhenSelectedAndInTheErrorColourOtherwise) {
    testing::FakeThumbnailStore thumbnails;
    SessionRowView row(thumbnails);
    SessionItem item = sessionTitled("broken.png");
    item.errorMessage = "no";
    row.show(item, false, false);
    EXPECT_EQ(row.failedLabel()->palette().color(QPalette::WindowText), WCAGStatusColors::errorText());
    row.show(item, false, true);
    EXPECT_EQ(row.failedLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST(SessionRowView, ALongTitleKeepsItsEndsAndTheWholeTitleIsTheTooltip) {
    testing::FakeThumbnailStore thumbnails;
    SessionRowView row(thumbnails);
    const std::string title = "a-very-long-beginning-of-a-file-name-that-goes-on-and-on-until-the-end.png";
    row.show(sessionTitled(title), false, false);
    // A width of 190 is too narrow for the title, so the label has to elide it.
    row.resize(190, 40);
    row.grab();  // lays the row out
    auto* label = row.findChild<ElidedLabel*>();
    ASSERT_NE(label, nullptr);
    // Only the first shown line is checked, and value(0) gives an empty string if the label showed
    // none.
    const QString shown = label->shownLines().value(0);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("a-very"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end.png"))) << shown.toStdString();
    // U+2026 is the ellipsis that replaces the cut-out middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // The tooltip keeps the full, uncut title.
    EXPECT_EQ(row.titleTooltip(), QString::fromStdString(title));
}

TEST(SessionRowView, TheTileShowsTheStoredThumbnailBytesAndOtherwiseTheSymbol) {
    testing::FakeThumbnailStore thumbnails;
    SessionRowView row(thumbnails);
    SessionItem item = sessionTitled("pic.png");
    // Without thumbnail data the tile shows its symbol instead of an image.
    row.show(item, false, false);
    EXPECT_FALSE(row.tile()->showsImage());

    // Encodes an 8 by 8 red picture as PNG in memory, so the tile gets real image bytes without
    // any file.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    item.thumbnailData = std::vector<std::uint8_t>(png.begin(), png.end());
    row.show(item, false, false);
    EXPECT_TRUE(row.tile()->showsImage());
    // One load per source file, however often the row is shown.
    EXPECT_EQ(thumbnails.loads.calls.size(), 1u);
}

}  // namespace
}  // namespace qv::app
