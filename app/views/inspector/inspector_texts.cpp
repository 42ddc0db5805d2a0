#include "app/views/inspector/inspector_texts.h"

#include <charconv>
#include <cmath>

namespace qv::app::inspector {

std::string fixed1(double value) {
    if (!std::isfinite(value))
        return "0.0";
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string text(buffer, written.ptr);
    // A value that rounds to zero from below prints "-0.0"; a reading shows no sign on nothing.
    return text == "-0.0" ? "0.0" : text;
}

std::string imageSizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "\u00d7" + std::to_string(height) + " px";
}

std::string matchScoresText(double ssim, double edgeIoU) {
    return fixed1(ssim * 100) + "% / " + fixed1(edgeIoU * 100) + "%";
}

std::string countText(std::int64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace qv::app::inspector
