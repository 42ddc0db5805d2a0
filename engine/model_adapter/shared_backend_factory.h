#pragma once
// The process-wide model backend factory, made on first use: its built-in
// builder makes model actors' backends that load from the hub cache.

#include "engine/model_adapter/model_backend_factory.h"

namespace qv {

ModelBackendFactory& sharedModelBackendFactory();

}  // namespace qv
