/*
 * Holds one table row per bucket with its id, display title and expected strategy, and answers
 * every lookup from that table. Lookups by bucket index the table by the enum's numeric value, so
 * rows must stay in the enum's declaration order. fromRaw instead scans the ids.
 */
#include "services/benchmark/corpus_bucket.h"

#include <array>

namespace qv::CorpusBuckets {
namespace {

struct BucketRow {
    CorpusBucket bucket;
    std::string_view id;
    std::string_view title;
    std::string_view strategy;
};

// Row i must describe the enumerator whose value is i; rowOf indexes by that value and never
// checks the row's bucket field.
constexpr std::array<BucketRow, 7> kRows{{
    {CorpusBucket::cleanLogos, "01_clean_logos", "Clean Logos", "mlx_accurate"},
    {CorpusBucket::noisyShopJpegs, "02_noisy_shop_jpegs", "Noisy Shop JPEGs", "mlx_accurate+postprocess"},
    {CorpusBucket::wordmarksTypography, "03_wordmarks_typography", "Wordmarks & Typography",
     "mlx_accurate+retype"},
    {CorpusBucket::uiIconsScreenshots, "04_ui_icons_screenshots", "UI Icons & Screenshots", "mlx_accurate"},
    {CorpusBucket::chartsDiagrams, "05_charts_diagrams", "Charts & Diagrams", "mlx_accurate"},
    {CorpusBucket::cutLaserEmbroidery, "06_cut_laser_embroidery", "Cut / Laser / Embroidery",
     "mlx_accurate+cut_ready"},
    {CorpusBucket::gradientsIllustrations, "07_gradients_illustrations", "Gradients & Illustrations",
     "facetor/auto_router"},
}};

const BucketRow& rowOf(CorpusBucket bucket) {
    return kRows[static_cast<std::size_t>(bucket)];
}

}  // namespace

const std::vector<CorpusBucket>& allCases() {
    // Built once, on the first call, in table order, and shared by every later call.
    static const std::vector<CorpusBucket> cases = [] {
        std::vector<CorpusBucket> all;
        for (const BucketRow& row : kRows) all.push_back(row.bucket);
        return all;
    }();
    return cases;
}

std::string_view rawValue(CorpusBucket bucket) {
    return rowOf(bucket).id;
}

std::string_view displayTitle(CorpusBucket bucket) {
    return rowOf(bucket).title;
}

std::string_view expectedStrategy(CorpusBucket bucket) {
    return rowOf(bucket).strategy;
}

// A linear scan over the seven rows; the first id that matches exactly wins.
std::optional<CorpusBucket> fromRaw(std::string_view id) {
    for (const BucketRow& row : kRows) {
        if (row.id == id)
            return row.bucket;
    }
    return std::nullopt;
}

}  // namespace qv::CorpusBuckets
