// The Batch & QA pane on the real engine and folder watcher: with PNG @2x ticked and the tracer's
// mode chosen, a folder chosen for watching turns an image copied into it into its outputs.

#include <filesystem>

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "app/views/accessibility_theme.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/settings/tests/engine_settings_fixture.h"
#include "app/views/testing/x_screen_capture.h"

namespace qv::app::settings::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace qv::app::testing;

constexpr int kImageSide = 64;

// A flat badge: two colours for the tracer to find.
void writeBadge(const fs::path& file) {
    QImage image(kImageSide, kImageSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#1f4e79"));
    painter.drawEllipse(QRect(12, 12, 40, 40));
    painter.end();
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

class WatchFolderFlowTest : public EngineSettingsTest {
  protected:
    QCheckBox* formatBox(const QString& label) const {
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            if (box->text() == label)
                return box;
        return nullptr;
    }
};

TEST_F(WatchFolderFlowTest, AnImageCopiedIntoTheWatchedFolderYieldsItsOutputs) {
    showTab(SettingsTab::batch);
    QCheckBox* png = formatBox(QStringLiteral("PNG @2x"));
    ASSERT_NE(png, nullptr);
    QTest::mouseClick(png, Qt::LeftButton, {}, QPoint(6, png->height() / 2));
    auto* mode = qobject_cast<inspector::SegmentedControl*>(named(QStringLiteral("Watch folder trace mode")));
    ASSERT_NE(mode, nullptr);
    click(mode->segmentButton(QStringLiteral("facetor")));
    EXPECT_EQ(vm->watchRecipe().outputFormats, (std::set<WatchOutputFormat>{WatchOutputFormat::svg, WatchOutputFormat::png2x}));
    EXPECT_EQ(vm->watchRecipe().traceMode, TraceMode::facetor);

    const fs::path watched = scratch / "watched";
    fs::create_directories(watched);
    fakes.desktop->folderPanelChoice = watched;
    click(button(QStringLiteral("Choose Watch Folder\u2026")));
    ASSERT_TRUE(waitFor([&] { return vm->folderWatcher().isWatching(); }, 10s)) << vm->watchConfigError().value_or("");
    EXPECT_NE(button(QStringLiteral("Stop Watching")), nullptr);

    // Copied in as a file manager does: written elsewhere, then moved into the folder.
    writeBadge(scratch / "badge.png");
    fs::rename(scratch / "badge.png", watched / "badge.png");
    const fs::path svg = watched / "quorvel_out" / "badge.svg";
    const fs::path render = watched / "quorvel_out" / "badge@2x.png";
    ASSERT_TRUE(waitFor([&] { return fs::exists(svg) && fs::exists(render); }, 120s))
        << vm->errorBanner().value_or(vm->watchConfigError().value_or("no outputs"));
    EXPECT_EQ(QImage(QString::fromStdString(render.string())).width(), 2 * kImageSide);
    ASSERT_FALSE(vm->sessions().empty());
    EXPECT_EQ(vm->sessions().front().mode, TraceMode::facetor);

    // The toasts of the watch's start go by, on the studio's own clock.
    fakes.clock->advance(5s);
    QLabel* path = labelStartingWith(QString::fromStdString(fs::canonical(watched).string()));
    ASSERT_NE(path, nullptr) << "the watched folder's row";
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "settings-batch.png");
    // The live dot left of the folder's path.
    const QRect pathRect = rectInWindow(path);
    EXPECT_TRUE(anyPixelNear(shot, QRect(pathRect.left() - 20, pathRect.top(), 20, pathRect.height()),
                             WCAGStatusColors::successText(), 24));
}

}  // namespace
}  // namespace qv::app::settings::testing
