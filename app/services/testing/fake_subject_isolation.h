#pragma once
// A scripted subject isolation: every call is recorded and answered from the script (a path, or a
// failure such as SubjectIsolationError::noForegroundDetected()). No image is read or written.

#include <filesystem>
#include <stop_token>

#include "app/services/subject_isolation.h"
#include "app/services/testing/scripted_operation.h"

namespace qv::app::testing {

struct IsolationCall {
    std::filesystem::path source;
    std::stop_token stop;
};

class FakeSubjectIsolation : public SubjectIsolation {
  public:
    ScriptedOperation<IsolationCall, std::filesystem::path> isolations;

    QFuture<std::filesystem::path> removeBackground(const std::filesystem::path& source,
                                                    std::stop_token stop) override {
        return isolations.answer({source, stop});
    }
};

}  // namespace qv::app::testing
