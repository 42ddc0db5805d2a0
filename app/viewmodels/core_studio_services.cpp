/*
 * Builds the service set the studio view model runs with, all backed by native implementations.
 * The settings are opened first because the palette store is built over them. The engine, folder
 * watcher, clocks, subject isolation and thumbnail store follow. Presets, font families, the CLI
 * link and physical memory are wrapped in lambdas that do their work only when called.
 */
#include <unistd.h>

#include "app/services/border_flood_subject_isolation.h"
#include "app/services/codec_thumbnail_store.h"
#include "app/services/native_studio_engine_backend.h"
#include "app/services/polling_folder_watcher.h"
#include "app/services/settings_brand_palette_store.h"
#include "app/services/steady_trace_elapsed_clock.h"
#include "app/services/studio_settings.h"
#include "app/viewmodels/studio_view_model_services.h"
#include "base/files/app_folders.h"
#include "cli/cli_link_installer.h"
#include "cli/studio_launcher.h"
#include "engine/text/installed_font_families.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::app {

StudioViewModelServices coreStudioServices() {
    StudioViewModelServices services;
    services.settings = openStudioSettings();
    services.engine = std::make_unique<NativeStudioEngineBackend>();
    services.paletteStore = std::make_unique<SettingsBrandPaletteStore>(*services.settings);
    services.folderWatcher = std::make_unique<PollingFolderWatcher>(AppFolders::watchStateFile());
    services.traceClock = std::make_unique<SteadyTraceElapsedClock>();
    services.subjectIsolation = std::make_unique<BorderFloodSubjectIsolation>(AppFolders::stagingFolder());
    services.thumbnails = std::make_shared<CodecThumbnailStore>();
    services.clock = makeSteadyStudioClock();
    services.listPresets = [] { return FerroxVecBridge::listPresets(); };
    services.fontFamilies = [] { return FontMatcher::availableLocalFontFamilies(); };
    services.installedCLILink = [] { return QuorvelCLIRunner::installedCLISymlinkPath(); };
    // Installs the symlink and then the launcher beside it, and reports the link, its target and
    // whether its folder is on PATH; an exception from either step reaches the caller.
    services.installCLILink = [] {
        const CLISymlinkInstall installed = QuorvelCLIRunner::installCLISymlink(std::nullopt);
        StudioLauncher::installBeside(installed.symlinkPath, installed.targetPath);
        return CommandLineLinkInstall{installed.symlinkPath, installed.targetPath, installed.inPATH};
    };
    services.physicalMemoryBytes = [] {
        // Physical pages times page size: 4,194,304 pages of 4096 bytes give 16 GiB.
        return static_cast<std::int64_t>(::sysconf(_SC_PHYS_PAGES)) *
               static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    };
    return services;
}

}  // namespace qv::app
