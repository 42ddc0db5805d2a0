// How the banners read an error text, and what the banners and the toast offer for it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLocale>

#include "app/views/stage/canvas_banners.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/error_classification.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "app/views/stage/toast_pill_view.h"

namespace qv::app {
namespace {

using namespace ErrorClassification;

// Each message goes through both classifiers independently. A message can satisfy one classifier
// while containing the other's words, and the empty message matches neither.
TEST(ErrorClassification, SortsMessagesIntoMissingModelEngineFaultAndOther) {
    struct Case {
        const char* message;
        bool missingModel;
        bool engineFault;
    };
    const Case cases[] = {
        {"Checkpoint q8 is not downloaded", true, false},
        {"CHECKPOINT missing; engine connection refused", true, false},  // the model wins over the engine
        {"Please download the model first", true, false},
        {"MLX kernel failed: out of memory", false, true},
        {"Request timed out after 120 s", false, true},
        {"Native engine bridge failed: address in use", false, true},
        {"Engine not ready", false, true},
        {"socket closed", false, true},
        {"Image has empty dimensions (photo.png)", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(isMissingModel(QString::fromUtf8(c.message)), c.missingModel);
        EXPECT_EQ(isEngineFault(QString::fromUtf8(c.message)), c.engineFault);
    }
}

// Matching ignores case, as "Engine Not Ready" and "Trace TIMED OUT" show. A message outside the
// known raw errors comes back unchanged, with its surrounding spaces kept.
TEST(ErrorClassification, FriendlySentencesReplaceOnlyKnownRawErrors) {
    struct Case {
        const char* message;
        const char* shown;  // null: the message itself
    };
    const Case cases[] = {
        {"[Errno 61] Connection refused", "Local vector engine isn't responding yet. Click Restart Engine to reconnect."},
        {"could not connect to 127.0.0.1", "Local vector engine isn't responding yet. Click Restart Engine to reconnect."},
        {"Engine Not Ready", "Local vector engine isn't responding yet. Click Restart Engine to reconnect."},
        {"Trace TIMED OUT", "Tracing took longer than expected. Try Fast mode or Vurur Arizu for complex artwork."},
        {"cannot identify image file 'x.png' at offset 0",
         "Couldn't read this image file. Try saving it as a standard PNG or JPEG."},
        {"Invalid image data", "Couldn't read this image file. Try saving it as a standard PNG or JPEG."},
        // This engine raises no colour-matching dimension error: words about shapes keep their text.
        {"Too many shapes in the layer (12000 > 10000)", nullptr},
        {"operands could not be broadcast", nullptr},
        {"The image is too large", nullptr},
        {"  Raw text, kept as it is  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(displayMessage(message), c.shown ? QString::fromUtf8(c.shown) : message);
    }
}

// isModelIssue accepts wider forms than isMissingModel: "models", "downloaded" and
// "weights.safetensors" all count, while an empty message does not.
TEST(ErrorClassification, AFailedTraceOffersTheModelForAnyWordAboutIt) {
    for (const char* message : {"Model weights missing", "checkpoint corrupt", "DOWNLOAD interrupted",
                                "weights.safetensors unreadable", "the models folder is empty", "downloaded file truncated"})
        EXPECT_TRUE(isModelIssue(QString::fromUtf8(message))) << message;
    for (const char* message : {"out of memory", "", "Image has empty dimensions"})
        EXPECT_FALSE(isModelIssue(QString::fromUtf8(message))) << message;
}

// The error banner's buttons per class, with and without the optional callbacks.
TEST(ErrorBanner, OffersTheButtonsItsClassAndCallbacksAllow) {
    struct Case {
        const char* message;
        bool withDownload;
        bool withFacetor;
        std::vector<QString> buttons;
    };
    // Expected buttons follow one order. Download Model appears only for a missing model with its
    // callback, Try Vurur Arizu whenever that callback exists, Restart Engine only for engine
    // faults, and Dismiss always. The first case shows that a missing model suppresses Restart
    // Engine even when the message also has engine words.
    const Case cases[] = {
        {"checkpoint missing, engine socket down", true, true, {"Download Model\u2026", "Try Vurur Arizu", "Dismiss error"}},
        {"checkpoint missing", false, false, {"Dismiss error"}},
        {"MLX kernel failed", true, true, {"Try Vurur Arizu", "Restart Engine", "Dismiss error"}},
        {"Request timed out", true, false, {"Restart Engine", "Dismiss error"}},
        {"", false, true, {"Try Vurur Arizu", "Dismiss error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh window per case keeps banners from piling up. The window is shown before buttons
        // are read, because a child only counts as visible once its window is.
        QWidget window;
        auto* banner = new ErrorBannerView(&window);
        int downloads = 0;
        // Both optional callbacks start empty and are filled in below only when the case asks for
        // them.
        ErrorBannerInputs inputs{c.message, [] {}, [] {}, {}, {}};
        if (c.withDownload)
            inputs.onDownloadModel = [&] { ++downloads; };
        if (c.withFacetor)
            inputs.onUseFacetor = [] {};
        banner->setInputs(inputs);
        window.show();
        EXPECT_EQ(testing::visibleButtonTexts(banner), c.buttons);
        // Runs only where the download button is listed first; one click must run the callback
        // exactly once.
        if (c.withDownload && !c.buttons.empty() && c.buttons.front() == QStringLiteral("Download Model\u2026")) {
            testing::visibleButton(banner, c.buttons.front())->click();
            EXPECT_EQ(downloads, 1);
        }
    }
}

TEST(ErrorBanner, ShowsTheFriendlySentenceWithTheRawTextAsItsTooltip) {
    QWidget window;
    auto* banner = new ErrorBannerView(&window);
    banner->setInputs({"[Errno 61] Connection refused", [] {}, [] {}, {}, {}});
    // The message is found by type, so the banner must show it in an ElidedLabel.
    const auto* message = banner->findChild<ElidedLabel*>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Local vector engine isn't responding yet. Click Restart Engine to reconnect.");
    EXPECT_EQ(message->toolTip(), "[Errno 61] Connection refused");
}

TEST(QAReviewBanner, SentenceKeepsAPointInEveryLocale) {
    // Saves the default locale so it can be restored afterwards; EXPECT failures do not abort the
    // test, so the restore still runs.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German default would write a decimal comma, yet the sentence must keep a point. 94.96
    // formats as 95.0 and is still reported as below the 95 threshold.
    EXPECT_EQ(qaReviewSentence(91.26, 95), "Match (91.3%) is below your 95% QA threshold.");
    EXPECT_EQ(qaReviewSentence(94.96, 95), "Match (95.0%) is below your 95% QA threshold.");
    EXPECT_EQ(qaReviewSentence(0, 95), "Match (0.0%) is below your 95% QA threshold.");
    QLocale::setDefault(saved);
}

TEST(ToastPill, ShowsAnActionButtonOnlyWithBothLabelAndAction) {
    QWidget window;
    auto* pill = new ToastPillView(&window);
    window.show();
    int undone = 0;
    // The label comes as an optional string and the action as a separate callback; the button
    // needs both.
    pill->setInputs({"Removed \"badge\"", ToastStyle::info, std::string("Undo")}, [&] { ++undone; });
    ASSERT_NE(testing::visibleButton(pill, "Undo"), nullptr);
    testing::visibleButton(pill, "Undo")->click();
    EXPECT_EQ(undone, 1);
    // The same label with an empty callback gives no button.
    pill->setInputs({"Removed \"badge\"", ToastStyle::info, std::string("Undo")}, {});
    EXPECT_EQ(testing::visibleButton(pill, "Undo"), nullptr);
    // A callback without a label shows no buttons at all.
    pill->setInputs({"Copied SVG", ToastStyle::success, std::nullopt}, [&] { ++undone; });
    EXPECT_TRUE(testing::visibleButtonTexts(pill).empty());
}

}  // namespace
}  // namespace qv::app
