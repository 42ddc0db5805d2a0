#pragma once
// The process-wide model backend factory, made on first use: its built-in
// builder makes model actors that load from the hub cache.

#include "model/backend/model_backend_factory.h"

namespace qv::model {

ModelBackendFactory& sharedModelBackendFactory();

}  // namespace qv::model
