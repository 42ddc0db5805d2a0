#pragma once
// The settings window on a real view model over the real engine backend and folder watcher, on a
// real X server: its hub is a loopback one, its hub cache, watch state and discovery file are
// scratch files, and only the desktop (folder panels, clipboard, file manager), the clock and the
// windowing are fakes. The window stands where its captures expect it.

#include <chrono>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <gtest/gtest.h>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/testing/fake_studio_services.h"
#include "app/views/settings/settings_window_view.h"
#include "app/views/testing/event_waiting.h"
#include "model/tests/loopback_hub.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

class QLabel;

namespace qv::app::settings::testing {

using qv::app::testing::waitFor;

class EngineSettingsTest : public ::testing::Test {
  protected:
    // The free space the engine reports, in GB: room for q8 (3.56 + 1) but not for bf16.
    static constexpr double kFreeDiskGB = 5.0;

    EngineSettingsTest();
    ~EngineSettingsTest() override;

    // The visible widget of the window with the accessible name.
    QWidget* named(const QString& accessibleName) const;
    QAbstractButton* button(const QString& accessibleName) const;
    // The visible label whose text starts with `prefix`; null when none.
    QLabel* labelStartingWith(const QString& prefix) const;
    void click(QWidget* widget);
    void showTab(SettingsTab tab);

    ScratchFolder scratch;
    ScopedEnvironment hfHome{"HF_HOME", (scratch / "hf").string()};
    model::testing::LoopbackHub hub;
    qv::app::testing::FakeStudioServices fakes;
    std::unique_ptr<StudioViewModel> vm;
    std::unique_ptr<SettingsWindowView> window;
};

}  // namespace qv::app::settings::testing
