#pragma once
// Independent pieces of one file's work (its formats, its output files) run at once, each on a
// thread of its own with the caller's among them; the helper threads are kept for the next file.

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace qv {

// Runs task(0) … task(count - 1) at once and returns what each one threw (null when it did not),
// so that the caller reports the failure its own order would have met first.
std::vector<std::exception_ptr> runSideBySide(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace qv
