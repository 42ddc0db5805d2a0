#pragma once
// A palette store that keeps its list in memory: it starts with the built-in palettes (or the
// list a test gives), adds and deletes as the real store does, and counts what it would have
// stored.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/brand_palette_store.h"

namespace qv::app::testing {

class FakeBrandPaletteStore : public BrandPaletteStore {
  public:
    explicit FakeBrandPaletteStore(std::vector<BrandPalette> palettes = BrandPalettes::builtInPalettes(),
                                   QObject* parent = nullptr)
        : BrandPaletteStore(parent), palettes_(std::move(palettes)) {}

    // How often the list would have been written to the settings.
    int persistCount = 0;

    const std::vector<BrandPalette>& palettes() const override { return palettes_; }

    std::optional<BrandPalette> addPalette(const std::string& name, const std::string& rawHexes) override {
        std::optional<BrandPalette> palette = BrandPalettes::makePalette(name, rawHexes);
        if (!palette)
            return std::nullopt;
        palettes_.push_back(*palette);
        ++persistCount;
        emit changed();
        return palette;
    }

    void deletePalette(const QUuid& id) override {
        std::erase_if(palettes_, [&](const BrandPalette& palette) { return palette.id == id; });
        ++persistCount;
        emit changed();
    }

  private:
    std::vector<BrandPalette> palettes_;
};

}  // namespace qv::app::testing
