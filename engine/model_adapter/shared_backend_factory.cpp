/*
 * Gives the process one factory, a function-local static built on first call and initialized once
 * even across threads.
 */
#include "engine/model_adapter/shared_backend_factory.h"

#include "engine/model_adapter/tessaly_svg_backend.h"

namespace qv {

ModelBackendFactory& sharedModelBackendFactory() {
    static ModelBackendFactory factory(
        [](model::MLXModelPrecision precision) -> std::shared_ptr<MLXSVGModelBackend> {
            return TessalySVGBackend::forHubCheckpoints(precision);
        });
    return factory;
}

}  // namespace qv
