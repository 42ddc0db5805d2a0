#include "base/loading/on_demand_library.h"

#include <dlfcn.h>

namespace qv {
namespace {

std::string loaderReason() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "the loader gave no reason.";
}

}  // namespace

OnDemandLibrary::OnDemandLibrary(std::string name, const std::string& soname) : name_(std::move(name)) {
    // Never closed: the resolved functions are kept in tables that live as long as the process.
    handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw LibraryLoadError(name_ + " (" + soname + ") could not be loaded: " + loaderReason());
}

void* OnDemandLibrary::addressIfPresent(const char* symbol) const {
    dlerror();
    return dlsym(handle_, symbol);
}

void* OnDemandLibrary::address(const char* symbol) const {
    void* found = addressIfPresent(symbol);
    if (found == nullptr)
        throw LibraryLoadError(name_ + " has no function " + symbol + ": " + loaderReason());
    return found;
}

}  // namespace qv
