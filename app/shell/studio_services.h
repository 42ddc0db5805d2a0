#pragma once
// Everything the studio's view model is built from in a running studio: the core services with
// the desktop's (dialogs and clipboard, the file-manager action, the vector PDF), the widgets'
// windowing and the accessibility announcer.

#include "app/viewmodels/studio_view_model_services.h"

namespace qv::app {

StudioViewModelServices studioServices();

}  // namespace qv::app
