#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv::imaging_detail {

using PaletteColour = std::array<std::uint8_t, 3>;

// Median-cut palette of at most maxColours entries for colours packed as 0xRRGGBB.
// When there are no more distinct colours than entries, each one is kept exactly.
std::vector<PaletteColour> medianCutPalette(std::vector<std::uint32_t> colours, int maxColours);

// Index of the nearest palette entry (squared RGB distance; lowest index on ties), with a
// cache because artwork repeats the same few colours over and over.
class NearestColour {
  public:
    explicit NearestColour(const std::vector<PaletteColour>& palette) : palette_(palette) {}
    std::uint8_t indexOf(std::uint32_t rgb);

  private:
    const std::vector<PaletteColour>& palette_;
    std::unordered_map<std::uint32_t, std::uint8_t> cache_;
};

}  // namespace qv::imaging_detail
