// The studio's window and menus on a real X server over the real engine (tracer mode): a drawing
// dropped on the window is traced, and Ctrl+S saves an SVG another renderer draws.
#include <filesystem>
#include <fstream>

#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/services/native_studio_engine_backend.h"
#include "app/services/testing/isolated_engine_config.h"
#include "app/shell/studio_menu_commands.h"
#include "app/shell/tests/drawn_picture.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/testing/fake_studio_services.h"
#include "app/views/stage/canvas_stage_view.h"
#include "app/views/testing/event_waiting.h"
#include "app/views/window/main_window_view.h"
#include "app/views/window/tests/drop_routing.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// Fixture that runs the real view model over a native engine backend, with the other services
// faked, and shows the real main window with the studio's menus installed on its menu bar.
class SaveShortcut : public ::testing::Test {
  protected:
    SaveShortcut() {
        // The services are taken out of the fakes, but the test still reads fakes.desktop later
        // (chooseSaveLocation, saves) through the fixture.
        StudioViewModelServices services = fakes.take();
        // Only the engine is replaced by the real one, and its bridge record goes to bridge.json
        // inside the scratch folder.
        services.engine = std::make_unique<NativeStudioEngineBackend>(testing::isolatedEngineConfig(scratch / "bridge.json"));
        vm = std::make_unique<StudioViewModel>(std::move(services));
        window = std::make_unique<MainWindowView>(*vm);
        // The bring-forward callback does nothing here.
        menus = std::make_unique<StudioMenuCommands>(*vm, [] {});
        menus->install(*window->menuBar());
        window->move(0, 0);
        window->show();
        window->activateWindow();
        // Shortcuts reach only an exposed window. A failure here is recorded, but construction
        // goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Menus and window refer to the view model, so they go first. The view model is shut down
    // before it is destroyed.
    ~SaveShortcut() override {
        menus.reset();
        window.reset();
        vm->shutdown();
        vm.reset();
    }

    ScratchFolder scratch;
    // Declared after scratch, so the folder exists when HF_HOME is pointed into it and outlives
    // the variable's restore.
    ScopedEnvironment hfHome{"HF_HOME", (scratch / "hf").string()};
    testing::FakeStudioServices fakes;
    std::unique_ptr<StudioViewModel> vm;
    std::unique_ptr<MainWindowView> window;
    std::unique_ptr<StudioMenuCommands> menus;
};

TEST_F(SaveShortcut, ADroppedDrawingIsTracedAndCtrlSSavesAnSVGThatRenders) {
    if (!qv::testing::toolAvailable("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    const fs::path drawing = testing::writeDrawnPicture(scratch / "drawn.png");
    // The stage's centre, mapped into window coordinates because the drop is made on the window.
    const QPoint overCanvas = window->stage()->mapTo(window.get(), window->stage()->rect().center());
    ASSERT_TRUE(testing::dropAt(window.get(), overCanvas,
                                *testing::urls({QUrl::fromLocalFile(QString::fromStdString(drawing.string()))})));
    // Waits for a candidate to exist and the run to end. On timeout the error banner, if any,
    // explains why.
    ASSERT_TRUE(testing::waitFor([&] { return vm->activeCandidateState() != nullptr && !vm->isRunning(); }))
        << vm->errorBanner().value_or("no result");

    const fs::path saved = scratch / "drawn.svg";
    // The fake desktop answers the save dialog with this path.
    fakes.desktop->chooseSaveLocation(saved);
    window->activateWindow();
    // Ctrl+S is a window shortcut, so the window must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the shortcut goes to the active window";
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(testing::waitFor([&] { return !fakes.desktop->saves.empty(); }, std::chrono::seconds(10)))
        << "Ctrl+S saved nothing";
    const std::vector<std::uint8_t>& bytes = fakes.desktop->saves.back().data;
    // The fake desktop only records the saved bytes, so they are written to the path here for the
    // external renderer to read.
    std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const fs::path rendered = scratch / "rendered.png";
    // The paths are single-quoted for the shell, and the white background makes transparent areas
    // compare as white.
    const auto run = qv::testing::runTool("rsvg-convert -b white -o '" + rendered.string() + "' '" + saved.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const QImage drawn(QString::fromStdString(rendered.string()));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), QSize(240, 160));
    // (120, 80) is the centre of the expected 240×160 image.
    const QColor middle = drawn.pixelColor(120, 80);
    // The sum of the absolute channel differences must be at most 24. For example, differences of
    // 8, 8 and 8 pass, while 10, 10 and 5 fail.
    EXPECT_LE(std::abs(middle.red() - testing::kDrawnRed.red()) + std::abs(middle.green() - testing::kDrawnRed.green()) +
                  std::abs(middle.blue() - testing::kDrawnRed.blue()),
              24)
        << middle.name().toStdString();
}

}  // namespace
}  // namespace qv::app
