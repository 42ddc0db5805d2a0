#pragma once
// Numbers as the inspector writes them: plain decimal integers without grouping, and fixed
// decimals with a point whatever the user's locale, so that a figure reads the same everywhere
// it appears (labels, accessibility values, tests).

#include <cstdint>
#include <string>

namespace qv::app::inspector {

// One decimal, rounded to nearest: 1.4 → "1.4", 0.25 → "0.2" or "0.3" as the binary value lies.
std::string fixed1(double value);
// "1024×768 px".
std::string imageSizeText(std::int64_t width, std::int64_t height);
// Structural similarity and edge overlap as percentages: 0.9734 and 0.85 → "97.3% / 85.0%".
std::string matchScoresText(double ssim, double edgeIoU);
// "<n> <singular>" for 1, "<n> <plural>" otherwise.
std::string countText(std::int64_t count, const std::string& singular, const std::string& plural);

}  // namespace qv::app::inspector
