/*
 * Shared scaffolding for inspector widget tests: a canned finished session, and a fixture that
 * hosts an InspectorPanelView over a scripted view model in a window sized like the inspector
 * column. Helpers change view-model state through vm.script and then pump the event loop once, so
 * the panel rebuilds before a test inspects it. Added sessions go to the front of the list and
 * become selected. Later state edits target the selected session's selected candidate, so they
 * need a session added first.
 */
#include "app/views/inspector/tests/inspector_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/views/testing/visible_widgets.h"

namespace qv::app::inspector::testing {

// Builds one facetor candidate, which is also the winner, over an empty 800×600 SVG, with two
// layers and two colours, one of them in upper-case hex. Each call gets a new UUID, so repeated
// sessions stay distinct.
SessionItem finishedSession(const std::string& title) {
    CandidateDTO candidate;
    candidate.name = "facetor";
    candidate.svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\"/>";
    candidate.metrics = {0.9734, 0.85, 0.9, 12'345, 42};
    candidate.inspection.layers = {{"sky", 3, true, "#1f4e79"}, {"ground", 5, true, std::nullopt}};
    candidate.inspection.colors = {{"#1F4E79", 3}, {"#ff9500", 5}};
    CompleteResultDTO result;
    result.jobId = "0123456789ab";
    result.mode = "facetor";
    result.winnerName = candidate.name;
    result.origWidth = 800;
    result.origHeight = 600;
    result.candidates = {candidate};
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = title;
    session.mode = TraceMode::facetor;
    session.origWidth = 800;
    session.origHeight = 600;
    session.result = result;
    // The candidate's fresh state is keyed by its name, which editState later looks up.
    session.candidateStates[candidate.name] = CandidateSessionState::freshFor(candidate);
    return session;
}

InspectorTest::InspectorTest() : window(std::make_unique<QWidget>()) {
    window->resize(kColumnWidth, kColumnHeight);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    panel = new InspectorPanelView(vm);
    column->addWidget(panel);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Making the window active lets focus and key events reach the panel's fields.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
}

InspectorTest::~InspectorTest() {
    window.reset();
    // Widgets retired by the last action go now, before the view model does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The edit gets the session and its only candidate state before it is inserted, so tests can shape
// both at once; a null edit adds the canned session as is.
QUuid InspectorTest::addSession(const std::function<void(SessionItem&, CandidateSessionState&)>& edit) {
    SessionItem session = finishedSession();
    if (edit)
        edit(session, session.candidateStates.begin()->second);
    const QUuid id = session.id;
    vm.script([&](StudioViewState& s) {
        s.sessions.insert(s.sessions.begin(), session);
        s.selectedSessionID = id;
    });
    QCoreApplication::processEvents();
    return id;
}

void InspectorTest::script(const std::function<void(StudioViewState&)>& edit) {
    vm.script(edit);
    QCoreApplication::processEvents();
}

void InspectorTest::editState(const std::function<void(CandidateSessionState&)>& edit) {
    // The session id and candidate name are read before scripting, so the edit lands on the
    // session selected at the call. at() throws if that candidate has no state.
    const QUuid id = vm.selectedSession()->id;
    const std::string name = vm.selectedCandidate()->name;
    vm.script([&](StudioViewState& s) {
        for (SessionItem& session : s.sessions)
            if (session.id == id)
                edit(session.candidateStates.at(name));
    });
    QCoreApplication::processEvents();
}

void InspectorTest::showTab(InspectorTab tab) {
    vm.setInspectorTab(tab);
    QCoreApplication::processEvents();
}

void InspectorTest::click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    qv::app::testing::clickCentre(widget);
}

void InspectorTest::click(const QString& accessibleName) {
    QWidget* widget = named(accessibleName);
    ASSERT_NE(widget, nullptr) << accessibleName.toStdString();
    click(widget);
}

QAbstractButton* InspectorTest::alertButton(QMessageBox* alert, const QString& title) {
    // Matches button text exactly; returns null when no button matches.
    for (QAbstractButton* choice : alert->buttons())
        if (choice->text() == title)
            return choice;
    return nullptr;
}

std::vector<std::string> InspectorTest::argumentsOf(const std::string& operation) const {
    // "<not called>" stands in for the arguments when the operation never ran, so an expected list
    // fails visibly instead of matching an empty one.
    return vm.lastArguments(operation).value_or(std::vector<std::string>{"<not called>"});
}

}  // namespace qv::app::inspector::testing
