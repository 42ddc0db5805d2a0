#include "services/batch/batch_job_options.h"

namespace qv {

BatchJobOptions normalisedJobOptions(BatchJobOptions options) {
    if (options.formats.empty())
        options.formats = {BatchOutputFormat::svg};
    if (options.presetID && *options.presetID == "cut-ready")
        options.cutReady = true;
    return options;
}

}  // namespace qv
