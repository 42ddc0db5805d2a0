// The model status, checkpoint downloads and deletions, the precision switch, the design-tool
// loopback, the bridge check and the installers of the settings window. The status refresh and
// the command-line link's lookup are what start-up and the settings window already need; the
// rest is built in the second half of the view model and does nothing until then.

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "app/viewmodels/view_model_futures.h"

namespace qv::app {

void StudioViewModel::refreshModelsStatus() {
    whenSettled(in_->services.engine->modelsStatus(), this, [this](Outcome<ModelsStatusDTO> status) {
        if (!status.ok())
            return;
        s_.modelsStatus = std::move(*status.value);
        s_.figmaLoopbackEnabled = in_->services.engine->bridgeStatus().allowFigmaLoopback;
        publish(Part::models);
        publish(Part::settings);
    });
}

void StudioViewModel::refreshCLIStatus() {
    s_.installedCLIPath = in_->services.installedCLILink();
    publish(Part::settings);
}

void StudioViewModel::startModelDownload(const std::string&) {}
void StudioViewModel::cancelModelDownload() {}
void StudioViewModel::deleteModelWeights(const std::string&) {}
void StudioViewModel::revealModelCache(const std::string&) {}
void StudioViewModel::switchModelPrecision(const std::string&) {}
void StudioViewModel::toggleFigmaLoopback(bool) {}
void StudioViewModel::testLocalBridge() {}
void StudioViewModel::installQuickActionFromSettings() {}
void StudioViewModel::installCLIToolFromSettings() {}

}  // namespace qv::app
