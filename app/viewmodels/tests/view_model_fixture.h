#pragma once
// A view model on fake services for the view model's own tests, with the steps those tests take
// again and again: images written into a scratch folder and enqueued, traces answered, time moved.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/tests/event_loop.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/testing/fake_studio_services.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {

// The view model's private steps that only the operations of its second half call, reached here
// so that they are tested where they are built.
class StudioViewModelProbe {
  public:
    using Ticket = StudioViewModel::WholeDocumentTicket;
    using Flush = StudioViewModel::EditFlush;

    static Flush flush(StudioViewModel& vm) { return vm.flushPendingEditsSync(); }
    static std::optional<Ticket> beginWholeDocument(StudioViewModel& vm) {
        return vm.beginWholeDocumentOperation();
    }
    static void endWholeDocument(StudioViewModel& vm, const Ticket& ticket) {
        vm.endWholeDocumentOperation(ticket);
    }
    static bool bake(StudioViewModel& vm, const Ticket& ticket, const std::string& newBase,
                     const ApplyEditsResponse& applied,
                     const std::optional<FabricationAuditDTO>& preflight = {},
                     const std::optional<std::vector<std::string>>& presetWarnings = {}) {
        return vm.applyBakedOutcome(ticket, newBase, applied, preflight, presetWarnings, std::nullopt);
    }
};

namespace testing {

// A candidate of a result with the given match and colours.
CandidateDTO candidate(const std::string& name, double ssim, const std::string& svg = "<svg/>");
// A result of the candidates, the winner named.
CompleteResultDTO resultOf(std::vector<CandidateDTO> candidates, const std::string& winnerName,
                           const std::string& jobId = "0123456789ab");
// A 10 × 10 SVG of one square in the colour, in a layer "ink".
std::string inkedSquare(const std::string& fill);
// An edit answer carrying the SVG.
ApplyEditsResponse rendered(const std::string& svg);

class ViewModelTest : public ::testing::Test {
  protected:
    ViewModelTest();

    // Writes a small PNG under the scratch folder (its folders made) and gives its path.
    std::filesystem::path image(const std::string& relativePath);
    // Enqueues and waits until the files have been looked through.
    void enqueue(const std::vector<std::filesystem::path>& locations);
    // Turns the event loop until nothing is waiting in it for the view model.
    void settle();
    // Answers the oldest pending conversion.
    void finishTrace(const CompleteResultDTO& result);
    // Enqueues one image and answers its trace with the result; the session is then selected.
    QUuid tracedSession(const CompleteResultDTO& result, const std::string& name = "art.png");
    std::vector<std::string> sessionTitles() const;
    // The session with the id in the history; null when it is not there.
    const SessionItem* session(const QUuid& id) const;
    void advance(int milliseconds) { fakes->clock->advance(std::chrono::milliseconds(milliseconds)); }

    ScratchFolder scratch;
    std::unique_ptr<FakeStudioServices> owned = std::make_unique<FakeStudioServices>();
    FakeStudioServices* fakes = owned.get();
    std::unique_ptr<StudioViewModel> vm;
};

}  // namespace testing
}  // namespace qv::app
