#pragma once
// What the tensor layer is and what it runs on, as the model's runtime summary reports it.

#include <string>

namespace qv::model::MLXTargetPins {

// The version of the tensor layer the model module runs on (our own, built with it).
extern const std::string bindingVersion;
// The BLAS library under the tensor layer as it names itself at run time ("OpenBLAS 0.3.21").
std::string blasLibrary();

}  // namespace qv::model::MLXTargetPins
