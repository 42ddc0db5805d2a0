#include "clustering/failure.h"

#include <string>

namespace qv::clustering {

void fail(const std::string& message) { throw Failure(message); }

void fail_index(const char* what, unsigned long long index, unsigned long long length) {
    throw Failure(std::string(what) + " index out of bounds: the len is " + std::to_string(length) +
                  " but the index is " + std::to_string(index));
}

}  // namespace qv::clustering
