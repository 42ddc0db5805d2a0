#pragma once
// The settings window on a recording view model, shown offscreen, with the steps its tests take
// again and again: published state set, a tab chosen, controls found by their accessible names
// and pressed, the fakes behind the view model reached.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/settings/settings_window_view.h"
#include "app/views/testing/visible_widgets.h"

namespace qv::app::settings::testing {

using qv::app::testing::RecordingStudioViewModel;

// The two checkpoints as the model registry lists them.
ModelInfoDTO q8Checkpoint();
ModelInfoDTO bf16Checkpoint();
ModelsStatusDTO modelsStatus(double freeDiskGb, std::vector<ModelInfoDTO> models);

class SettingsTest : public ::testing::Test, protected qv::app::testing::VisibleWidgetQueries {
  protected:
    SettingsTest();
    ~SettingsTest() override;

    // Sets published state and lets the widgets follow.
    void script(const std::function<void(StudioViewState&)>& edit);
    void showTab(SettingsTab tab);
    // Lets queued signals and deferred deletions run.
    static void settle();

    void click(QWidget* widget);
    void click(const QString& accessibleName);

    std::size_t calls(const std::string& operation) const { return vm.count(operation); }
    std::vector<std::string> argumentsOf(const std::string& operation) const;

    qv::app::testing::FakeStudioEngineBackend& engine() { return *vm.services().engine; }
    qv::app::testing::FakeDesktopIntegrations& desktop() { return *vm.services().desktop; }
    qv::app::testing::FakeFolderWatcher& watcher() { return *vm.services().folderWatcher; }

    RecordingStudioViewModel vm;
    std::unique_ptr<SettingsWindowView> window;
};

}  // namespace qv::app::settings::testing
