#pragma once
// How the studio converts images that settle in a watched folder, stored by the app under
// "quorvel.watchRecipe.v1" as camelCase JSON, and the batch command line that does the same work.

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/model/interface_enums.h"
#include "base/json/record_table.h"

namespace qv::app {

enum class WatchOutputFormat { svg, cutSvg, dxf, eps, separationsZip, reactTSX, png2x };

template <>
struct EnumTable<WatchOutputFormat> {
    static constexpr std::array<EnumCase<WatchOutputFormat>, 7> rows{{
        {WatchOutputFormat::svg, "svg", "SVG", ""},
        {WatchOutputFormat::cutSvg, "cut_svg", "Cut SVG", ""},
        {WatchOutputFormat::dxf, "dxf", "DXF (R12)", ""},
        {WatchOutputFormat::eps, "eps", "EPS", ""},
        {WatchOutputFormat::separationsZip, "separations_zip", "Separations .zip", ""},
        {WatchOutputFormat::reactTSX, "react_tsx", "React TSX", ""},
        {WatchOutputFormat::png2x, "png_2x", "PNG @2x", ""},
    }};
};

// The batch runner's format word for the same output, which is also the command line's
// --formats word ("cut-svg" with a hyphen; "separations", "tsx" and "png" for the last three).
std::string batchFormatWord(WatchOutputFormat format);

void to_json(nlohmann::json& json, WatchOutputFormat format);
void from_json(const nlohmann::json& json, WatchOutputFormat& format);

struct WatchRecipe {
    bool watchSubfolders = true;
    std::optional<std::string> outputDirectoryPath;
    TraceMode traceMode = TraceMode::accurate;
    std::optional<std::string> presetID;
    std::set<WatchOutputFormat> outputFormats{WatchOutputFormat::svg};
    bool writeManifestJSON = true;

    // The typed folder (trimmed, "~" expanded, relative to the working folder), or the watched
    // folder's "quorvel_out" when none is typed.
    std::filesystem::path outputDirectoryURL(const std::filesystem::path& watchedFolder) const;

    // The output kinds as batch format words in table order; ["svg"] when none is chosen.
    std::vector<std::string> orderedBatchFormats() const;

    // The `quorvel batch ... --watch` line that does this recipe's work; the quality gate and the
    // automatic fallback come from the studio's quality settings.
    std::string equivalentCLICommand(const std::optional<std::filesystem::path>& watchedFolder, double minSSIM,
                                     bool autoFallback) const;

    friend bool operator==(const WatchRecipe&, const WatchRecipe&) = default;
};

}  // namespace qv::app

template <>
struct qv::RecordTable<qv::app::WatchRecipe> {
    using R = app::WatchRecipe;
    static constexpr std::string_view name = "WatchRecipe";
    static constexpr auto members = std::tuple{
        field("watchSubfolders", &R::watchSubfolders),
        field("outputDirectoryPath", &R::outputDirectoryPath),
        field("traceMode", &R::traceMode),
        field("presetID", &R::presetID),
        field("outputFormats", &R::outputFormats),
        field("writeManifestJSON", &R::writeManifestJSON),
    };
};

namespace qv::app {

void to_json(nlohmann::json& json, const WatchRecipe& recipe);
void from_json(const nlohmann::json& json, WatchRecipe& recipe);

}  // namespace qv::app
