#pragma once
// Removes the background of an image before it is traced, so that only the foreground subject is
// vectorised: the source is read, never changed, and the result is a new PNG of the same pixel
// size with a transparent background. Called on the GUI thread; the work runs elsewhere and the
// future finishes on the GUI thread.

#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>

#include <QFuture>

namespace qv::app {

class SubjectIsolationError : public std::runtime_error {
  public:
    enum class Kind { noForegroundDetected, renderFailed };

    static SubjectIsolationError noForegroundDetected() {
        return {Kind::noForegroundDetected,
                "On-device subject isolation could not isolate a distinct foreground subject in this image."};
    }
    static SubjectIsolationError renderFailed() { return {Kind::renderFailed, "Failed to encode background-removed PNG."}; }

    Kind kind() const { return kind_; }

  private:
    SubjectIsolationError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

class SubjectIsolation {
  public:
    virtual ~SubjectIsolation() = default;

    // The location of the written PNG, "<source stem>-nobg-<8 hex digits>.png" in the studio's
    // staging folder. Fails with SubjectIsolationError, the image codec's error for a source it
    // cannot read, the file system's error, or OperationCancelled; a failure writes no file.
    virtual QFuture<std::filesystem::path> removeBackground(const std::filesystem::path& source,
                                                            std::stop_token stop = {}) = 0;
};

}  // namespace qv::app
