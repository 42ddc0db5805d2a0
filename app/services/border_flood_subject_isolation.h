#pragma once
// Subject isolation on this machine, without a model: the picture is decoded by the image codec
// (orientation applied), its backdrop found from its border and flooded away (subject_mask.h), and
// the result written as a new PNG in the staging folder. Work runs on a worker of its own.

#include <filesystem>

#include <QObject>

#include "app/services/serial_worker.h"
#include "app/services/subject_isolation.h"

namespace qv::app {

class BorderFloodSubjectIsolation final : public QObject, public SubjectIsolation {
    Q_OBJECT

  public:
    // The staging folder is made when the first isolated image is written.
    explicit BorderFloodSubjectIsolation(std::filesystem::path stagingFolder, QObject* parent = nullptr);
    ~BorderFloodSubjectIsolation() override;

    QFuture<std::filesystem::path> removeBackground(const std::filesystem::path& source,
                                                    std::stop_token stop) override;

  private:
    const std::filesystem::path stagingFolder_;
    SerialWorker worker_;
};

}  // namespace qv::app
