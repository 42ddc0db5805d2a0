#pragma once
// The checkpoints of the model hub's local cache under HF_HOME: the pinned
// snapshot of each precision's repository as the runtime probe resolves it, and
// its decoded configuration.

#include <memory>

#include "model/actor/checkpoint_source.h"

namespace qv::model {

std::shared_ptr<const CheckpointSource> hubCheckpointSource();

}  // namespace qv::model
