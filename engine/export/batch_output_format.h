#pragma once
// The closed list of outputs one converted image can be rendered into, with the names every job
// option, record and bridge message carries, and the file names every writer of outputs uses.
// The batch module reads a user's comma list of them (services/batch/batch_format_list.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qv {

enum class BatchOutputFormat { svg, cutSvg, dxf, eps, pdf, png, tsx, vue, swift, separations };

inline constexpr std::array<BatchOutputFormat, 10> kAllBatchOutputFormats = {
    BatchOutputFormat::svg, BatchOutputFormat::cutSvg, BatchOutputFormat::dxf,   BatchOutputFormat::eps,
    BatchOutputFormat::pdf, BatchOutputFormat::png,    BatchOutputFormat::tsx,   BatchOutputFormat::vue,
    BatchOutputFormat::swift, BatchOutputFormat::separations};

namespace BatchOutputFormats {

// "svg", "cut-svg", "dxf", "eps", "pdf", "png", "tsx", "vue", "swift", "separations".
std::string_view rawValue(BatchOutputFormat format);
// Exact, case-sensitive match against the raw values; no alias.
std::optional<BatchOutputFormat> fromRawValue(std::string_view raw);
// True for pdf, png and separations: their bytes are not text.
bool isBinary(BatchOutputFormat format);
// The stem, used as given, followed by the format's suffix ("@2x.png", "-cut.svg", ...).
std::string filename(BatchOutputFormat format, std::string_view stem);

// A user's spelling: trimmed, lower-cased, then the raw values and their aliases ("cutsvg",
// "png@2x", "react_tsx", "swiftui", "sep", ...). Nothing for anything else.
std::optional<BatchOutputFormat> parse(std::string_view text);
// "svg, cut-svg, dxf, eps, pdf, png, tsx, vue, swift, separations".
std::string rawValueList();

}  // namespace BatchOutputFormats

// JSON form: the raw value string; reading accepts nothing else.
void to_json(nlohmann::json& json, BatchOutputFormat format);
void from_json(const nlohmann::json& json, BatchOutputFormat& format);

// One rendered output in memory; text outputs hold UTF-8.
struct RenderedArtifact {
    BatchOutputFormat format = BatchOutputFormat::svg;
    std::string filename;
    std::vector<std::uint8_t> data;
    bool isBinary = false;
};

}  // namespace qv
