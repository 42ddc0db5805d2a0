/*
 * Holds one process-wide backend factory, built on the first call. Its builder creates a new actor
 * for each requested precision, and all of those actors share the hub checkpoint source.
 */
#include "model/actor/shared_backend_factory.h"

#include "model/actor/hub_checkpoint_source.h"
#include "model/actor/tessaly_svg_actor.h"

namespace qv::model {

ModelBackendFactory& sharedModelBackendFactory() {
    static ModelBackendFactory factory(
        [](MLXModelPrecision precision) -> std::shared_ptr<MLXSVGModelBackend> {
            return TessalySVGActor::create(precision, hubCheckpointSource());
        });
    return factory;
}

}  // namespace qv::model
