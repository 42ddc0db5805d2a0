/*
 * Exported C entry through which the executable starts the studio, handing runStudio the real
 * main-window and settings-window makers. The static_assert keeps its signature equal to
 * qv::cli::StudioEntry.
 */
#include <type_traits>

#include "app/shell/studio_run.h"
#include "app/studio_parts.h"
#include "cli/studio_module.h"

extern "C" __attribute__((visibility("default"))) int qv_studio_main(int argc, char** argv) {
    return qv::app::runStudio(argc, argv,
                              {qv::app::makeMainWindow, qv::app::makeSettingsWindow, qv::app::presentSettingsWindow});
}

static_assert(std::is_same_v<decltype(&qv_studio_main), qv::cli::StudioEntry>,
              "the executable calls the entry through this type");
