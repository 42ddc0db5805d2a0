#pragma once
// The seven kinds of image the benchmark corpus is stratified into. The id is the bucket's name
// everywhere outside memory (folder names, manifest values, the command line's filter).

#include <optional>
#include <string_view>
#include <vector>

#include "base/json/record_table.h"

namespace qv {

enum class CorpusBucket {
    cleanLogos,
    noisyShopJpegs,
    wordmarksTypography,
    uiIconsScreenshots,
    chartsDiagrams,
    cutLaserEmbroidery,
    gradientsIllustrations,
};

namespace CorpusBuckets {

// Declaration order; every loop over buckets follows it.
const std::vector<CorpusBucket>& allCases();
std::string_view rawValue(CorpusBucket bucket);
std::string_view displayTitle(CorpusBucket bucket);
std::string_view expectedStrategy(CorpusBucket bucket);
// Exact, case-sensitive match of an id; nothing for any other text.
std::optional<CorpusBucket> fromRaw(std::string_view id);

}  // namespace CorpusBuckets

template <>
struct RawValues<CorpusBucket> {
    static constexpr std::string_view noun = "bucket";
    static std::string_view rawValue(CorpusBucket bucket) { return CorpusBuckets::rawValue(bucket); }
    static std::optional<CorpusBucket> fromRaw(std::string_view id) { return CorpusBuckets::fromRaw(id); }
};

}  // namespace qv
