#pragma once
// The inspector on a recording view model, in a window of the inspector column's width, with the
// steps its tests take again and again: a finished session to inspect, its candidate's state
// edited, a tab chosen, controls found by their accessible names and pressed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/inspector/inspector_panel_view.h"
#include "app/views/testing/visible_widgets.h"

namespace qv::app::inspector::testing {

using qv::app::testing::RecordingStudioViewModel;

// The inspector column's ideal width and the window's height.
inline constexpr int kColumnWidth = 294;
inline constexpr int kColumnHeight = 800;

// A finished trace of one candidate named "facetor", 800 × 600 pixels.
SessionItem finishedSession(const std::string& title = "art");

class InspectorTest : public ::testing::Test, protected qv::app::testing::VisibleWidgetQueries {
  protected:
    InspectorTest();
    ~InspectorTest() override;

    // Adds a finished session (edited first), selects it and gives its id.
    QUuid addSession(const std::function<void(SessionItem&, CandidateSessionState&)>& edit = {});
    // Sets published state and lets the widgets it adds appear.
    void script(const std::function<void(StudioViewState&)>& edit);
    // Edits the selected candidate's state as published state.
    void editState(const std::function<void(CandidateSessionState&)>& edit);
    const CandidateSessionState& state() const { return *vm.activeCandidateState(); }
    void showTab(InspectorTab tab);

    void click(QWidget* widget);
    void click(const QString& accessibleName);

    // The alert's button with the title.
    static QAbstractButton* alertButton(QMessageBox* alert, const QString& title);

    // Operations the recording view model ran since the test began, by name.
    std::size_t calls(const std::string& operation) const { return vm.count(operation); }
    std::vector<std::string> argumentsOf(const std::string& operation) const;

    RecordingStudioViewModel vm;
    std::unique_ptr<QWidget> window;
    InspectorPanelView* panel = nullptr;
};

}  // namespace qv::app::inspector::testing
