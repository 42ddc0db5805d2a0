#include "model/tensor/blas_library.h"

#include "base/loading/on_demand_library.h"

// Not in OpenBLAS's headers, but exported by its pthread builds, which call it before a fork.
extern "C" int blas_thread_shutdown_(void);

namespace qv::model {
namespace {

BlasLibrary load() {
    const OnDemandLibrary library("OpenBLAS", QV_OPENBLAS_SONAME);
    // Every product runs single-threaded inside a task of the model's own pool (thread_pool.h),
    // so the two never stack threads on threads. OpenBLAS starts a pool of its own as it loads,
    // one thread a core, whose threads spin in sched_yield before they sleep and would only ever
    // wait: it is set to one thread and that pool ended at once. Builds without the shutdown
    // (OpenMP ones) start their threads only for their own parallel regions, which never come.
    QV_RESOLVE(library, openblas_set_num_threads)(1);
    if (const auto shutDownPool = library.resolveIfPresent<decltype(&blas_thread_shutdown_)>("blas_thread_shutdown_"))
        shutDownPool();
    return {
        .sgemm = QV_RESOLVE(library, cblas_sgemm),
        .config = QV_RESOLVE(library, openblas_get_config),
    };
}

}  // namespace

const BlasLibrary& openBLAS() {
    static const BlasLibrary blas = load();
    return blas;
}

}  // namespace qv::model
