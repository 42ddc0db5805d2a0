#include "model/tensor/target_pins.h"

#include "model/tensor/blas_library.h"

namespace qv::model::MLXTargetPins {

const std::string bindingVersion = QV_TENSOR_LAYER_VERSION;

std::string blasLibrary() {
    // The configuration text starts with the name and version, then lists build options.
    const char* config = openBLAS().config();
    const std::string text = config ? config : "";
    std::size_t end = text.find(' ');
    if (end != std::string::npos)
        end = text.find(' ', end + 1);
    return text.empty() ? "OpenBLAS" : text.substr(0, end);
}

}  // namespace qv::model::MLXTargetPins
