#pragma once
// The generated items of the corpus: one ground-truth SVG document per bucket and index, with the
// raster file to make of it. A pure function of bucket and index (fixed tables and integer
// formulas, no clock or random source), so a rebuilt corpus has identical SVG texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/benchmark/corpus_bucket.h"

namespace qv {

// How a rendered item is degraded: resampled to the target size and stored as JPEG.
struct JPEGDegradeSpec {
    int64_t targetWidth = 0;
    int64_t targetHeight = 0;
    double quality = 0;  // 0 to 1

    friend bool operator==(const JPEGDegradeSpec&, const JPEGDegradeSpec&) = default;
};

struct ProceduralSpec {
    std::string id;        // bucket prefix + two-digit item number ("clean_01")
    std::string filename;  // id + ".png", or ".jpg" for degraded items
    std::string svg;
    int64_t renderWidth = 0;
    int64_t renderHeight = 0;
    std::optional<JPEGDegradeSpec> jpegDegrade;
    std::vector<std::string> tags;
    std::string notes;

    friend bool operator==(const ProceduralSpec&, const ProceduralSpec&) = default;
};

namespace CorpusBuilder {

// `index` counts from 0 within the bucket.
ProceduralSpec buildProceduralSpec(CorpusBucket bucket, int64_t index);

}  // namespace CorpusBuilder
}  // namespace qv
