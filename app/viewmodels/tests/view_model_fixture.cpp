/*
 * Builds the sample results and edit answers the view model tests share, and the steps of the
 * ViewModelTest fixture. The fixture hands the fake services' parts to a new StudioViewModel and
 * keeps a raw pointer to the fakes, so tests can script them afterwards. A test writes PNGs into
 * the scratch folder and enqueues them, and the event loop is turned until file collection ends.
 * It then answers the pending conversion through the fake engine; the first session in the history
 * is read back as the traced one.
 */
#include "app/viewmodels/tests/view_model_fixture.h"

#include <QCoreApplication>

#include "base/imaging/image_codec.h"

namespace qv::app::testing {

CandidateDTO candidate(const std::string& name, double ssim, const std::string& svg) {
    CandidateDTO made;
    made.name = name;
    made.svgText = svg;
    // The image fields are text built from the name, for example "png:greedy", so each candidate's
    // images differ and can be matched to it.
    made.renderedPngB64 = "png:" + name;
    made.diffPngB64 = "diff:" + name;
    made.metrics.ssim = ssim;
    return made;
}

CompleteResultDTO resultOf(std::vector<CandidateDTO> candidates, const std::string& winnerName,
                           const std::string& jobId) {
    CompleteResultDTO result;
    result.jobId = jobId;
    result.winnerName = winnerName;
    // Every result claims a 200 × 100 original, whatever its candidates hold.
    result.origWidth = 200;
    result.origHeight = 100;
    result.candidates = std::move(candidates);
    return result;
}

std::string inkedSquare(const std::string& fill) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><g id=\"ink\"><rect width=\"10\" "
           "height=\"10\" fill=\"" +
           fill + "\"/></g></svg>";
}

ApplyEditsResponse rendered(const std::string& svg) {
    ApplyEditsResponse response;
    response.svgText = svg;
    // The rendered text embeds the SVG, so two answers with different SVGs never carry the same
    // image.
    response.renderedPngB64 = "png:" + svg;
    return response;
}

// Members are built in declaration order, so owned and fakes exist before vm takes the services;
// fakes keeps pointing at the FakeStudioServices that owned still holds.
ViewModelTest::ViewModelTest() : vm(std::make_unique<StudioViewModel>(owned->take())) {}

std::filesystem::path ViewModelTest::image(const std::string& relativePath) {
    const std::filesystem::path file = scratch / relativePath;
    std::filesystem::create_directories(file.parent_path());
    RGBAImage picture;
    picture.width = 4;
    picture.height = 2;
    // 4 × 2 pixels of 4 bytes each gives 32 bytes, all set to 200.
    picture.pixels.assign(4 * 2 * 4, 200);
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(picture);
    // The temporary stream closes at the end of this statement, so the PNG is complete on disk
    // before the path is returned.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return file;
}

void ViewModelTest::enqueue(const std::vector<std::filesystem::path>& locations) {
    vm->enqueueFiles(locations);
    settle();
}

void ViewModelTest::settle() {
    processEventsUntil([&] { return !vm->isCollectingFiles(); });
    // Five extra turns give work posted after collection ends, such as a trace starting, a chance
    // to run before the test checks anything.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
}

void ViewModelTest::finishTrace(const CompleteResultDTO& result) {
    fakes->engine->conversions.resolvePending(result);
    settle();
}

QUuid ViewModelTest::tracedSession(const CompleteResultDTO& result, const std::string& name) {
    enqueue({image(name)});
    finishTrace(result);
    // Expects the history to hold at least one session; the first one is taken as the traced one.
    return vm->sessions().front().id;
}

std::vector<std::string> ViewModelTest::sessionTitles() const {
    std::vector<std::string> titles;
    for (const SessionItem& session : vm->sessions()) titles.push_back(session.title);
    return titles;
}

const SessionItem* ViewModelTest::session(const QUuid& id) const {
    for (const SessionItem& item : vm->sessions())
        if (item.id == id)
            return &item;
    // No session in the history has this id.
    return nullptr;
}

}  // namespace qv::app::testing
