/*
 * Removes a picture's background on the object's own serial worker. Each job decodes the source,
 * isolates the subject and encodes it as PNG. The PNG is written atomically into the staging
 * folder under a name unique to the run, and the returned future resolves with that path. A
 * missing foreground or a failed encode is raised as a SubjectIsolationError.
 */
#include "app/services/border_flood_subject_isolation.h"

#include <string>

#include <QUuid>

#include "app/services/subject_mask.h"
#include "app/services/worker_call.h"
#include "base/files/atomic_file.h"
#include "base/imaging/image_codec.h"

namespace qv::app {
namespace {

// "<stem>-nobg-<8 hex digits>.png": the random part keeps isolations of one source apart.
std::string outputName(const std::filesystem::path& source) {
    // These are the first 8 characters of a random UUID in upper case: hex digits only, because
    // the braces are left off.
    const std::string random = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper().toStdString();
    return source.stem().string() + "-nobg-" + random + ".png";
}

}  // namespace

BorderFloodSubjectIsolation::BorderFloodSubjectIsolation(std::filesystem::path stagingFolder, QObject* parent)
    : QObject(parent), stagingFolder_(std::move(stagingFolder)) {}

BorderFloodSubjectIsolation::~BorderFloodSubjectIsolation() {
    worker_.stop();
}

QFuture<std::filesystem::path> BorderFloodSubjectIsolation::removeBackground(const std::filesystem::path& source,
                                                                             std::stop_token stop) {
    // The lambda captures the source and folder by value, so the job reads no member of this.
    return callOnWorker(this, worker_, stop, [source, folder = stagingFolder_](std::stop_token) {
        const std::optional<RGBAImage> isolated = SubjectMask::isolate(ImageCodec::loadStraightRGBA(source));
        // An empty result from isolate means no foreground was found.
        if (!isolated)
            throw SubjectIsolationError::noForegroundDetected();
        std::vector<std::uint8_t> png;
        try {
            png = ImageCodec::encodePNG(*isolated);
        } catch (const ImageCodecError&) {
            // Only encoding errors are turned into renderFailed; errors from loading the source
            // leave the job as they were raised.
            throw SubjectIsolationError::renderFailed();
        }
        const std::filesystem::path output = folder / outputName(source);
        // Written atomically, so the output path never holds a half-written PNG.
        Files::writeFileAtomically(output, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        return output;
    });
}

}  // namespace qv::app
