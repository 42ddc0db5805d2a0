#pragma once
// Putting a checkpoint's tensors into a module tree's parameter slots, strictly: every
// slot must receive a tensor of its exact shape and an element type it takes, and no
// tensor may be left over. Everything is checked before any slot is filled.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "model/nn/module.h"

namespace qv::model {

class ModelUpdateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `visitTree` walks the tree's slots with the visitor it is given.
void updateParameters(const std::function<void(ModuleVisitor&)>& visitTree,
                      std::map<std::string, Tensor> tensors);

}  // namespace qv::model
