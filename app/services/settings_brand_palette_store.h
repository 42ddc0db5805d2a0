#pragma once
// The palette store over the studio's settings file: the list lives under
// "quorvel.brandPalettes.v1" as one compact JSON array of {"id", "name", "hexes"} objects (ids as
// upper-case UUID text), written by every add and delete and by nothing else. A missing,
// unreadable or empty stored list shows the built-in palettes and is left as it is until the next
// change replaces it.

#include <QSettings>

#include "app/services/brand_palette_store.h"

namespace qv::app {

class SettingsBrandPaletteStore final : public BrandPaletteStore {
    Q_OBJECT

  public:
    static constexpr const char* kSettingsKey = "quorvel.brandPalettes.v1";

    // The settings must outlive the store.
    explicit SettingsBrandPaletteStore(QSettings& settings, QObject* parent = nullptr);

    const std::vector<BrandPalette>& palettes() const override { return palettes_; }
    std::optional<BrandPalette> addPalette(const std::string& name, const std::string& rawHexes) override;
    void deletePalette(const QUuid& id) override;

  private:
    void persist();

    QSettings& settings_;
    std::vector<BrandPalette> palettes_;
};

}  // namespace qv::app
