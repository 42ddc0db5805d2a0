#pragma once
// The five scores of an SVG against its source image; carried by candidates and edit answers.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv::app {

struct AccuracyMetricsDTO {
    double ssim = 0;
    double edgeIoU = 0;
    double composite = 0;
    std::int64_t byteSize = 0;
    std::int64_t elementCount = 0;

    friend bool operator==(const AccuracyMetricsDTO&, const AccuracyMetricsDTO&) = default;
};

}  // namespace qv::app

template <>
struct qv::RecordTable<qv::app::AccuracyMetricsDTO> {
    using R = app::AccuracyMetricsDTO;
    static constexpr std::string_view name = "AccuracyMetricsDTO";
    static constexpr auto members = std::tuple{
        field("ssim", &R::ssim),
        field("edge_iou", &R::edgeIoU),
        field("composite", &R::composite),
        field("byte_size", &R::byteSize),
        field("element_count", &R::elementCount),
    };
};

namespace qv::app {

void to_json(nlohmann::json& json, const AccuracyMetricsDTO& value);
void from_json(const nlohmann::json& json, AccuracyMetricsDTO& value);

}  // namespace qv::app
