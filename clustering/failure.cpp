/*
 * Turns every stop of the library into a thrown Failure, building the out-of-range and
 * size-mismatch messages from the numbers involved.
 */
#include "clustering/failure.h"

#include <string>

namespace qv::clustering {

void fail(const std::string& message) {
    throw Failure(message);
}

void fail_index(const char* what, unsigned long long index, unsigned long long length) {
    throw Failure(std::string(what) + " index out of bounds: the len is " + std::to_string(length) +
                  " but the index is " + std::to_string(index));
}

// Only a mismatch throws, so equal sizes return with no effect.
void assert_equal(unsigned long long left, unsigned long long right) {
    if (left != right) {
        fail("assertion `left == right` failed\n  left: " + std::to_string(left) +
             "\n right: " + std::to_string(right));
    }
}

}  // namespace qv::clustering
