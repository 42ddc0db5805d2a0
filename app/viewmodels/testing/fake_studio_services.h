#pragma once
// A view model's services made of fakes, for tests of the view model and of the views: every
// service is scripted (app/services/testing), the clock is moved by hand, the settings live in a
// scratch file of their own, and spoken announcements are recorded. Build the view model with
// take(); the pointers below stay valid while it lives.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/testing/fake_brand_palette_store.h"
#include "app/services/testing/fake_desktop_integrations.h"
#include "app/services/testing/fake_file_manager_action.h"
#include "app/services/testing/fake_folder_watcher.h"
#include "app/services/testing/fake_studio_engine_backend.h"
#include "app/services/testing/fake_subject_isolation.h"
#include "app/services/testing/fake_thumbnail_store.h"
#include "app/services/testing/fake_trace_elapsed_clock.h"
#include "app/services/testing/fake_vector_pdf_export.h"
#include "app/viewmodels/studio_view_model_services.h"
#include "app/viewmodels/testing/fake_studio_windowing.h"
#include "app/viewmodels/testing/manual_studio_clock.h"

namespace qv::app::testing {

struct SpokenAnnouncement {
    std::string message;
    AnnouncementPriority priority = AnnouncementPriority::low;

    friend bool operator==(const SpokenAnnouncement&, const SpokenAnnouncement&) = default;
};

// What the seams that are functions answer, and what they were asked.
struct FakeSystemAnswers {
    std::vector<PresetInfo> presets;
    bool presetsFail = false;
    std::vector<std::string> fontFamilies{"Inter", "Noto Sans"};
    int fontFamilyReads = 0;
    std::optional<std::string> installedCLILink;
    CommandLineLinkInstall linkInstall{"/home/user/.local/bin/quorvel", "/opt/quorvel/quorvel", true};
    std::optional<std::string> linkInstallFailure;
    std::int64_t physicalMemoryBytes = std::int64_t(16) << 30;
    std::vector<SpokenAnnouncement> announcements;
};

class FakeStudioServices {
  public:
    FakeStudioServices();
    ~FakeStudioServices();
    FakeStudioServices(const FakeStudioServices&) = delete;
    FakeStudioServices& operator=(const FakeStudioServices&) = delete;

    // The services, once; the fakes stay reachable through the pointers.
    StudioViewModelServices take();

    // The settings file, for a test that stores values before the view model reads them.
    QSettings& settings() { return *settings_; }

    FakeStudioEngineBackend* engine;
    FakeBrandPaletteStore* paletteStore;
    FakeFolderWatcher* folderWatcher;
    FakeTraceElapsedClock* traceClock;
    FakeSubjectIsolation* subjectIsolation;
    std::shared_ptr<FakeThumbnailStore> thumbnails;
    FakeDesktopIntegrations* desktop;
    FakeFileManagerAction* fileManagerAction;
    FakeVectorPDFExport* vectorPDF;
    FakeStudioWindowing* windowing;
    ManualStudioClock* clock;
    std::shared_ptr<FakeSystemAnswers> system = std::make_shared<FakeSystemAnswers>();

  private:
    std::filesystem::path settingsFile_;
    QSettings* settings_;
    StudioViewModelServices services_;
};

}  // namespace qv::app::testing
