#pragma once
// What the view model is built from: every service it owns for its lifetime and every reach into
// the system it makes, each behind an interface or a function so that tests put fakes in their
// place. `coreStudioServices()` fills the QtCore part with the real services; the app adds the
// desktop's (panels and clipboard, the file-manager action, the vector PDF, the windowing and
// the announcer), which need widgets.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSettings>

#include "app/model/announcement_priority.h"
#include "app/services/brand_palette_store.h"
#include "app/services/desktop_integrations.h"
#include "app/services/file_manager_action.h"
#include "app/services/folder_watcher.h"
#include "app/services/studio_engine_backend.h"
#include "app/services/subject_isolation.h"
#include "app/services/thumbnail_store.h"
#include "app/services/trace_elapsed_clock.h"
#include "app/services/vector_pdf_export.h"
#include "app/viewmodels/studio_clock.h"
#include "app/viewmodels/studio_windowing.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::app {

// Where an installed command-line link is, and what installing one did (the settings' actions).
struct CommandLineLinkInstall {
    std::string symlinkPath;
    std::string targetPath;
    bool inPATH = false;
};

struct StudioViewModelServices {
    // Read before the palette store, which keeps a reference to it: the studio's settings file.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<StudioEngineBackend> engine;
    std::unique_ptr<BrandPaletteStore> paletteStore;
    std::unique_ptr<FolderWatcher> folderWatcher;
    std::unique_ptr<TraceElapsedClock> traceClock;
    std::unique_ptr<SubjectIsolation> subjectIsolation;
    // The app's one thumbnail cache, which the history's rows read too.
    std::shared_ptr<ThumbnailStore> thumbnails;
    std::unique_ptr<DesktopIntegrations> desktop;
    std::unique_ptr<FileManagerAction> fileManagerAction;
    std::unique_ptr<VectorPDFExport> vectorPDF;
    std::unique_ptr<StudioWindowing> windowing;
    std::unique_ptr<StudioClock> clock;

    // Speaks a short status message through the accessibility service.
    std::function<void(const std::string& message, AnnouncementPriority priority)> announce;
    // The vectorizer's machine and print presets; may throw (the list is then empty).
    std::function<std::vector<PresetInfo>()> listPresets;
    // The installed font families, read once, on first use.
    std::function<std::vector<std::string>()> fontFamilies;
    // The installed `quorvel` link, when there is one; and installing it (throws on failure).
    std::function<std::optional<std::string>()> installedCLILink;
    std::function<CommandLineLinkInstall()> installCLILink;
    // The machine's physical memory in bytes.
    std::function<std::int64_t()> physicalMemoryBytes;
};

// The real services that need no widgets: the native engine backend, the palette store over the
// studio's settings file, the polling folder watcher, the trace clock, on-device subject
// isolation, the codec's thumbnail store, the steady studio clock, the vectorizer's presets, the
// installed fonts, the command-line link and the machine's memory. The desktop services, the
// windowing and the announcer are left empty for the app to set.
StudioViewModelServices coreStudioServices();

}  // namespace qv::app
