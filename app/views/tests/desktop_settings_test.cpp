// GNOME's accessibility settings as the studio reads them: a private keyfile settings store (the
// desktop's own store is not the test's) saying animations off and high contrast on, then
// changed while the studio runs.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/views/accessibility_theme.h"
#include "app/views/desktop_settings.h"
#include "app/views/reduced_motion.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

fs::path keyfile() {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "glib-2.0" / "settings" / "keyfile";
}

void writeSettings(bool animations, bool highContrast) {
    std::ofstream(keyfile()) << "[org/gnome/desktop/interface]\nenable-animations=" << (animations ? "true" : "false")
                             << "\n\n[org/gnome/desktop/a11y/interface]\nhigh-contrast="
                             << (highContrast ? "true" : "false") << "\n";
}

TEST(DesktopSettings, FollowGnomesAnimationAndHighContrastSettings) {
    EXPECT_EQ(DesktopSettings::reduceMotion(), true);
    EXPECT_EQ(DesktopSettings::highContrast(), true);
    EXPECT_TRUE(prefersReducedMotion());
    EXPECT_TRUE(currentAppearance() == Appearance::highContrastLight || currentAppearance() == Appearance::highContrastDark);

    // The desktop's change reaches the running studio.
    writeSettings(true, false);
    EXPECT_TRUE(QTest::qWaitFor([] { return DesktopSettings::highContrast() == false; }, 10000));
    EXPECT_EQ(DesktopSettings::reduceMotion(), false);
}

}  // namespace
}  // namespace qv::app

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path config = std::filesystem::temp_directory_path() / ("qv_desktop_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(config / "glib-2.0" / "settings");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    qv::app::writeSettings(false, true);
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(config);
    return result;
}
