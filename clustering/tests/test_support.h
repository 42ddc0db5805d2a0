/*
 * Test helpers: a macro that expects a qv::clustering::Failure with an exact message, and gtest
 * PrintTo overloads so that failing comparisons of points and paths print their coordinates.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "clustering/failure.h"
#include "clustering/path/paths.h"
#include "clustering/point.h"

// Runs `body` and checks it stops with exactly `message`.
#define EXPECT_STOPS_WITH(body, message)                               \
    do {                                                               \
        try {                                                          \
            body;                                                      \
            ADD_FAILURE() << "expected a stop with: " << (message);    \
        } catch (const qv::clustering::Failure& stop) {                \
            EXPECT_EQ(std::string(stop.what()), std::string(message)); \
        }                                                              \
    } while (0)

namespace qv::clustering {

// Prints a point as "(x, y)".
template <typename T>
void PrintTo(const Point2<T>& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

template <typename P>
void PrintTo(const Path<P>& path, std::ostream* os) {
    *os << "[";
    // The comma operator prints each point followed by a space, so the output ends with a space
    // before "]".
    for (const auto& p : path.path) PrintTo(p, os), *os << " ";
    *os << "]";
}

}  // namespace qv::clustering
