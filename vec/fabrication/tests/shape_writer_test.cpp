#include <gtest/gtest.h>
#include "vec/fabrication/shape_writer.h"
TEST(Placeholder, Builds) { EXPECT_EQ(qv::fabrication::geometry_format_number(3.14159), "3.14"); }
