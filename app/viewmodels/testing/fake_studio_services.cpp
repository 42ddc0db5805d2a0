/*
 * Builds a view model's services out of fakes and keeps a handle on each one. Every fake is made
 * owned, its raw pointer is stored in a public field, and ownership then moves into the bundle
 * that take() hands out once. The settings go to a fresh temporary INI file that is removed with
 * the fixture. The function seams answer from the shared FakeSystemAnswers through a weak pointer,
 * so a view model that outlives the fixture gets fallback answers instead of reaching freed
 * memory.
 */
#include "app/viewmodels/testing/fake_studio_services.h"

#include <stdexcept>
#include <system_error>

#include <QDir>
#include <QUuid>

namespace qv::app::testing {

// A new UUID in the name gives each fixture its own settings file, so tests never read each
// other's stored values.
FakeStudioServices::FakeStudioServices()
    : settingsFile_(std::filesystem::path(QDir::tempPath().toStdString()) /
                    ("qv-view-model-" + QUuid::createUuid().toString(QUuid::Id128).toStdString() + ".conf")) {
    services_.settings =
        std::make_unique<QSettings>(QString::fromStdString(settingsFile_.string()), QSettings::IniFormat);
    // The raw pointer outlives the move in take(), so settings() still reaches the file while the
    // view model owns it.
    settings_ = services_.settings.get();

    // Each pointer is read before the std::move, which leaves the local unique_ptr empty.
    auto makeEngine = std::make_unique<FakeStudioEngineBackend>();
    engine = makeEngine.get();
    services_.engine = std::move(makeEngine);
    auto makePalettes = std::make_unique<FakeBrandPaletteStore>();
    paletteStore = makePalettes.get();
    services_.paletteStore = std::move(makePalettes);
    auto makeWatcher = std::make_unique<FakeFolderWatcher>();
    folderWatcher = makeWatcher.get();
    services_.folderWatcher = std::move(makeWatcher);
    auto makeTraceClock = std::make_unique<FakeTraceElapsedClock>();
    traceClock = makeTraceClock.get();
    services_.traceClock = std::move(makeTraceClock);
    auto makeIsolation = std::make_unique<FakeSubjectIsolation>();
    subjectIsolation = makeIsolation.get();
    services_.subjectIsolation = std::move(makeIsolation);
    // Shared, like the field it fills, so the fixture co-owns the store with the view model.
    thumbnails = std::make_shared<FakeThumbnailStore>();
    services_.thumbnails = thumbnails;
    auto makeDesktop = std::make_unique<FakeDesktopIntegrations>();
    desktop = makeDesktop.get();
    services_.desktop = std::move(makeDesktop);
    auto makeAction = std::make_unique<FakeFileManagerAction>();
    fileManagerAction = makeAction.get();
    services_.fileManagerAction = std::move(makeAction);
    auto makePDF = std::make_unique<FakeVectorPDFExport>();
    vectorPDF = makePDF.get();
    services_.vectorPDF = std::move(makePDF);
    auto makeWindowing = std::make_unique<FakeStudioWindowing>();
    windowing = makeWindowing.get();
    services_.windowing = std::move(makeWindowing);
    auto makeClock = std::make_unique<ManualStudioClock>();
    clock = makeClock.get();
    services_.clock = std::move(makeClock);

    // Weak, so the seams never keep the answers alive past the fixture.
    std::weak_ptr<FakeSystemAnswers> answers = system;
    services_.announce = [answers](const std::string& message, AnnouncementPriority priority) {
        if (auto system = answers.lock())
            system->announcements.push_back({message, priority});
    };
    services_.listPresets = [answers] {
        auto system = answers.lock();
        if (!system || system->presetsFail)
            throw std::runtime_error("Unknown preset list error");
        return system->presets;
    };
    services_.fontFamilies = [answers] {
        auto system = answers.lock();
        if (!system)
            return std::vector<std::string>{};
        // Counted so a test can check how often the fonts are read.
        ++system->fontFamilyReads;
        return system->fontFamilies;
    };
    services_.installedCLILink = [answers] {
        auto system = answers.lock();
        return system ? system->installedCLILink : std::nullopt;
    };
    services_.installCLILink = [answers] {
        auto system = answers.lock();
        if (!system || system->linkInstallFailure)
            throw std::runtime_error(system ? *system->linkInstallFailure : "no link");
        return system->linkInstall;
    };
    services_.physicalMemoryBytes = [answers] {
        auto system = answers.lock();
        return system ? system->physicalMemoryBytes : std::int64_t(0);
    };
}

FakeStudioServices::~FakeStudioServices() {
    // The error_code form keeps a missing file from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(settingsFile_, ignored);
}

StudioViewModelServices FakeStudioServices::take() {
    // The moved-from bundle's engine is empty, which marks a second call; that call throws
    // logic_error.
    if (!services_.engine)
        throw std::logic_error("the fake services were taken already");
    return std::move(services_);
}

}  // namespace qv::app::testing
