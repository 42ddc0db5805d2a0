#pragma once
// OpenBLAS, opened the first time a matrix product or the doctor needs it, never by a process
// that does not run the model: loading it costs the start-up of a trace many times over.

#include <cblas.h>

namespace qv::model {

// The OpenBLAS functions the tensor layer and its network layers call.
struct BlasLibrary {
    decltype(&cblas_sgemm) sgemm;
    decltype(&openblas_get_config) config;
};

// OpenBLAS set to compute on the calling thread alone, with no thread pool of its own left
// running, loaded on the first call from any thread. Throws std::runtime_error (a
// LibraryLoadError) naming the library and the loader's reason when it cannot be loaded.
const BlasLibrary& openBLAS();

}  // namespace qv::model
