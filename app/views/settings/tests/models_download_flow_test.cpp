// The Models pane on the real engine: a checkpoint downloaded from a loopback hub shows its
// progress, speed and time left while its weights arrive, and ends cached; the capture of the
// running download shows the other checkpoint's disk warning in the warning colour and its
// Download button disabled.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "app/views/accessibility_theme.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/settings/tests/engine_settings_fixture.h"
#include "app/views/testing/x_screen_capture.h"
#include "base/files/text_file.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/weights/tiny_checkpoint.h"

namespace qv::app::settings::testing {
namespace {

using namespace std::chrono_literals;
using namespace qv::app::testing;
using Route = model::testing::LoopbackHub::Route;
constexpr model::MLXModelPrecision kQ8 = model::MLXModelPrecision::q8;

class ModelsDownloadFlowTest : public EngineSettingsTest {
  protected:
    std::string fileTarget(const std::string& path) const {
        return "/" + model::huggingFaceRepoID(kQ8) + "/resolve/" + model::pinnedRevision(kQ8) + "/" + path;
    }
    // The tiny q8 checkpoint on the hub; `hangAfter` holds back the rest of its weights.
    void serveTinyCheckpoint(std::size_t hangAfter) {
        const std::filesystem::path source = scratch / "tiny";
        model::writeTinyCheckpoint(source, {kQ8});
        nlohmann::json rows = nlohmann::json::array();
        for (const std::string name : {"config.json", "tokenizer.json", "model.safetensors"}) {
            const std::string body = Files::readTextFile(source / name);
            rows.push_back({{"type", "file"}, {"path", name}, {"size", body.size()}});
            const std::size_t cut = name == "model.safetensors" && hangAfter != std::string::npos ? body.size() / 2 : std::string::npos;
            hub.route(fileTarget(name), Route{200, body, {}, cut});
        }
        hub.route("/api/models/" + model::huggingFaceRepoID(kQ8) + "/tree/" + model::pinnedRevision(kQ8) +
                      "?recursive=false",
                  Route{200, rows.dump()});
    }
    const ModelInfoDTO& checkpoint(const std::string& precision) const {
        for (const ModelInfoDTO& model : vm->modelsStatus()->models)
            if (model.precision == precision)
                return model;
        throw std::runtime_error("no " + precision + " checkpoint listed");
    }
    QString label(const std::string& precision) const { return QString::fromStdString(checkpoint(precision).label); }
    // Starts the q8 download from its card, the studio's clock a little on so the first events
    // already measure a speed.
    void startQ8Download() {
        QCoreApplication::processEvents();
        QAbstractButton* download = button("Download " + label("q8"));
        ASSERT_NE(download, nullptr);
        ASSERT_TRUE(download->isEnabled());
        click(download);
        fakes.clock->advance(600ms);
    }
};

TEST_F(ModelsDownloadFlowTest, ADownloadShowsItsProgressAndEndsCached) {
    ASSERT_FALSE(checkpoint("q8").downloaded);
    serveTinyCheckpoint(/*hangAfter=*/0);
    startQ8Download();
    ASSERT_TRUE(waitFor([&] { return vm->downloadETASeconds().has_value() && vm->downloadSpeedBytesPerSec().has_value(); }))
        << vm->modelDownloadError().value_or("no speed and time left measured");
    QCoreApplication::processEvents();

    auto* bar = qobject_cast<QProgressBar*>(named(label("q8") + " download progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), 1000);
    QLabel* line = labelStartingWith(QStringLiteral("model.safetensors ("));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().contains(QStringLiteral("/s \u00b7 "))) << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith(QStringLiteral(" remaining"))) << line->text().toStdString();

    // The capture: the download running, the other checkpoint warned off for want of disk space.
    QLabel* diskLine = labelStartingWith(QStringLiteral("Requires ~"));
    ASSERT_NE(diskLine, nullptr) << "bf16 needs more than the 5 GB free";
    QAbstractButton* otherDownload = button("Download " + label("bf16"));
    ASSERT_NE(otherDownload, nullptr);
    EXPECT_FALSE(otherDownload->isEnabled());
    QAbstractButton* cancel = button("Cancel " + label("q8") + " download");
    ASSERT_NE(cancel, nullptr);
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "settings-models.png");
    EXPECT_EQ(shot.size(), QSize(660, 560) * window->devicePixelRatio());
    EXPECT_TRUE(anyPixelNear(shot, rectInWindow(diskLine), WCAGStatusColors::warningText(), 24))
        << "the disk line is drawn in the warning colour";
    // The disabled Download keeps the desktop's dimmed face and title, not the accent of one to press.
    const QRect disabledButton = rectInWindow(otherDownload);
    const QPalette desktop = QApplication::palette();
    EXPECT_FALSE(anyPixelNear(shot, disabledButton, inspector::toneColor(inspector::Tone::accent), 48));
    EXPECT_TRUE(anyPixelNear(shot, disabledButton, desktop.color(QPalette::Disabled, QPalette::Button), 16));
    EXPECT_TRUE(anyPixelNear(shot, disabledButton, desktop.color(QPalette::Disabled, QPalette::ButtonText), 40));

    click(cancel);
    EXPECT_FALSE(vm->isDownloadingModel());
    serveTinyCheckpoint(std::string::npos);
    startQ8Download();
    ASSERT_TRUE(waitFor([&] { return !vm->isDownloadingModel() && checkpoint("q8").downloaded; }))
        << vm->modelDownloadError().value_or("the download did not end cached");
    QCoreApplication::processEvents();
    EXPECT_NE(labelStartingWith(QStringLiteral("Downloaded")), nullptr);
    EXPECT_NE(button(label("q8") + " is active"), nullptr) << "the cached active checkpoint offers no switch";
    EXPECT_NE(button("Delete " + label("q8") + " weights"), nullptr);
    EXPECT_EQ(named(label("q8") + " download progress"), nullptr);
}

}  // namespace
}  // namespace qv::app::settings::testing
