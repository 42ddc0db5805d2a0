#pragma once
// A shared library of the system opened the first time a caller needs it. A command that never
// needs the library never pays for loading it, nor for what its start-up does (OpenBLAS starts a
// thread pool, libcurl and Tesseract bring dozens of libraries of their own). Once open, it stays
// open for the life of the process, so the functions resolved from it never dangle.

#include <stdexcept>
#include <string>

namespace qv {

// Why a library or one of its functions could not be had; what() names both and the loader's reason.
class LibraryLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class OnDemandLibrary {
  public:
    // Opens `soname` (the file name the dynamic loader finds it by, "libcurl.so.4"), which errors
    // call `name` ("libcurl"). Throws LibraryLoadError when the loader cannot open it.
    OnDemandLibrary(std::string name, const std::string& soname);

    // The function `symbol` of the library, as type F (a function pointer type). Throws
    // LibraryLoadError when the library has no such symbol.
    template <class F>
    F resolve(const char* symbol) const {
        return reinterpret_cast<F>(address(symbol));
    }

    // The function `symbol`, or null when the library has none (one that only some builds of
    // the library export).
    template <class F>
    F resolveIfPresent(const char* symbol) const {
        return reinterpret_cast<F>(addressIfPresent(symbol));
    }

  private:
    void* address(const char* symbol) const;
    void* addressIfPresent(const char* symbol) const;

    std::string name_;
    void* handle_ = nullptr;
};

}  // namespace qv

// Resolves the function `function` from `library` as the type its own declaration gives it, so a
// table of a library's functions reads one line a function and cannot get a type wrong.
#define QV_RESOLVE(library, function) (library).resolve<decltype(&function)>(#function)
