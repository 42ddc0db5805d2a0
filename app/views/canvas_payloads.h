#pragma once
// What the web canvas host hands to the canvas page: the pictures (assets), the view state and
// the highlighted layer, with the camelCase JSON the page's functions take.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/model/interface_enums.h"
#include "base/json/record_table.h"
#include "engine/vec_bridge/normalized_rect.h"

namespace qv::app {

// Everything the creating view supplies on every update; the host owns none of it.
struct CanvasInputs {
    CanvasDisplayMode displayMode = CanvasDisplayMode::vector;
    CanvasBackdrop backdrop = CanvasBackdrop::darkGrid;
    std::optional<std::string> highlightedLayerId;
    std::optional<std::string> svgText;
    std::optional<std::string> origPngB64;
    std::optional<std::string> diffPngB64;
    std::int64_t origWidth = 1;
    std::int64_t origHeight = 1;
    bool fitToWindow = true;
    double zoomScale = 1.0;
    bool regionSelectMode = false;
    std::optional<NormalizedRect> pendingRegion;
    bool isRetracingRegion = false;
};

struct AssetsPayload {
    std::string svgB64;
    std::string origB64;
    std::string diffB64;
    std::int64_t width = 1;
    std::int64_t height = 1;

    friend bool operator==(const AssetsPayload&, const AssetsPayload&) = default;
};

struct ViewStatePayload {
    std::string mode;
    std::string backdrop;
    bool fit = true;
    double zoom = 1.0;
    bool regionSelect = false;
    std::optional<NormalizedRect> pendingRegion;
    bool isRetracingRegion = false;

    friend bool operator==(const ViewStatePayload&, const ViewStatePayload&) = default;
};

// Sizes below 1 are sent as 1; absent pictures as "".
AssetsPayload makeAssetsPayload(const CanvasInputs& inputs, const std::string& encodedSvgB64);
ViewStatePayload makeViewStatePayload(const CanvasInputs& inputs);

}  // namespace qv::app

template <>
struct qv::RecordTable<qv::app::AssetsPayload> {
    using R = app::AssetsPayload;
    static constexpr std::string_view name = "AssetsPayload";
    static constexpr auto members = std::tuple{
        field("svgB64", &R::svgB64),
        field("origB64", &R::origB64),
        field("diffB64", &R::diffB64),
        field("width", &R::width),
        field("height", &R::height),
    };
};

template <>
struct qv::RecordTable<qv::app::ViewStatePayload> {
    using R = app::ViewStatePayload;
    static constexpr std::string_view name = "ViewStatePayload";
    static constexpr auto members = std::tuple{
        field("mode", &R::mode),
        field("backdrop", &R::backdrop),
        field("fit", &R::fit),
        field("zoom", &R::zoom),
        field("regionSelect", &R::regionSelect),
        field("pendingRegion", &R::pendingRegion),
        field("isRetracingRegion", &R::isRetracingRegion),
    };
};

namespace qv::app {

void to_json(nlohmann::json& json, const AssetsPayload& payload);
void to_json(nlohmann::json& json, const ViewStatePayload& payload);

}  // namespace qv::app
