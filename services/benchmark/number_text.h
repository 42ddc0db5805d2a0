#pragma once
// How benchmark numbers become text and are rounded: fixed decimals exactly as printf writes them in
// the C locale (an exact half goes to the even digit), whatever the process locale; rounding of
// stored values halves away from zero.

#include <string>

namespace qv::NumberText {

// "%.Nf"; a value that is not a number is written "nan" (never "-nan"), infinities "inf"/"-inf".
std::string fixed(double value, int decimals);

// The value times 10^decimals rounded to the nearest integer, halves away from zero, divided back.
double roundedHalfAway(double value, int decimals);

}  // namespace qv::NumberText
