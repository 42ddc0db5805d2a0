/*
 * Fills the view model's services for a desktop run, starting from the core set and adding the
 * desktop's.
 */
#include "app/shell/studio_services.h"

#include <QString>

#include "app/services/desktop/desktop_file_manager_action.h"
#include "app/services/desktop/desktop_services.h"
#include "app/services/desktop/desktop_vector_pdf_export.h"
#include "app/views/accessibility_theme.h"
#include "app/views/widget_windowing.h"
#include "base/files/app_folders.h"
#include "base/resources/running_executable.h"

namespace qv::app {

StudioViewModelServices studioServices() {
    StudioViewModelServices services = coreStudioServices();
    services.desktop = std::make_unique<DesktopServices>();
    // The PDF export keeps a reference to the desktop services, so the desktop must be assigned
    // first and outlive it.
    services.vectorPDF = std::make_unique<DesktopVectorPDFExport>(*services.desktop);
    services.fileManagerAction = std::make_unique<DesktopFileManagerAction>(
        resources::runningExecutable().value_or(std::filesystem::path("quorvel")), AppFolders::userDataHome());
    services.windowing = std::make_unique<WidgetWindowing>();
    // Adapts the view model's std::string messages to the widget announcer's QString.
    services.announce = [](const std::string& message, AnnouncementPriority priority) {
        AccessibleAnnouncer::announce(QString::fromStdString(message), priority);
    };
    return services;
}

}  // namespace qv::app
