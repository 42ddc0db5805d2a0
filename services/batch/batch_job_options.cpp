/*
 * Brings a job record into the form a run expects; running it twice gives the same result, since
 * both steps only set values.
 */
#include "services/batch/batch_job_options.h"

namespace qv {

BatchJobOptions normalisedJobOptions(BatchJobOptions options) {
    ConversionOptions& conversion = options.conversion;
    if (conversion.formats.empty())
        conversion.formats = {BatchOutputFormat::svg};
    if (conversion.presetID && *conversion.presetID == "cut-ready")
        conversion.cutReady = true;
    return options;
}

}  // namespace qv
