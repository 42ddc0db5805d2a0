#pragma once
// The five scores of an SVG against its source image; carried by candidates and edit answers.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace qv::app {

struct AccuracyMetricsDTO {
    double ssim = 0;
    double edgeIoU = 0;
    double composite = 0;
    std::int64_t byteSize = 0;
    std::int64_t elementCount = 0;

    friend bool operator==(const AccuracyMetricsDTO&, const AccuracyMetricsDTO&) = default;
};

void to_json(nlohmann::json& json, const AccuracyMetricsDTO& value);
void from_json(const nlohmann::json& json, AccuracyMetricsDTO& value);

}  // namespace qv::app
