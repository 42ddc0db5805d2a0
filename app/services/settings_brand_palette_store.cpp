/*
 * Keeps the brand palettes in memory and mirrors them into QSettings as JSON. The constructor
 * decodes the stored bytes and falls back to the built-in palettes. Each add or delete changes the
 * list, writes the whole list back, syncs it and emits changed.
 */
#include "app/services/settings_brand_palette_store.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace qv::app {
namespace {

std::string idText(const QUuid& id) {
    // Ids are written as upper-case UUID text without braces.
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// A JSON array of palettes, each with all three keys, a UUID and colour strings; anything else
// (and an empty array) gives no list.
std::vector<BrandPalette> decodePalettes(const QByteArray& data) {
    try {
        const nlohmann::json list = nlohmann::json::parse(data.toStdString());
        if (!list.is_array())
            return {};
        std::vector<BrandPalette> palettes;
        for (const nlohmann::json& entry : list) {
            // at() throws on a missing key and get() throws on a wrong type. Both are caught below
            // and give an empty list, as does a single entry whose id does not parse.
            const QUuid id = QUuid::fromString(QString::fromStdString(entry.at("id").get<std::string>()));
            if (id.isNull())
                return {};
            palettes.push_back({id, entry.at("name").get<std::string>(),
                                entry.at("hexes").get<std::vector<std::string>>()});
        }
        return palettes;
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

QByteArray encodePalettes(const std::vector<BrandPalette>& palettes) {
    nlohmann::json list = nlohmann::json::array();
    for (const BrandPalette& palette : palettes)
        list.push_back({{"id", idText(palette.id)}, {"name", palette.name}, {"hexes", palette.hexes}});
    return QByteArray::fromStdString(list.dump());
}

}  // namespace

SettingsBrandPaletteStore::SettingsBrandPaletteStore(QSettings& settings, QObject* parent)
    : BrandPaletteStore(parent), settings_(settings) {
    palettes_ = decodePalettes(settings_.value(kSettingsKey).toByteArray());
    // Nothing is written back here, so the stored value stays as it is until the next add or
    // delete.
    if (palettes_.empty())
        palettes_ = BrandPalettes::builtInPalettes();
}

std::optional<BrandPalette> SettingsBrandPaletteStore::addPalette(const std::string& name,
                                                                  const std::string& rawHexes) {
    std::optional<BrandPalette> palette = BrandPalettes::makePalette(name, rawHexes);
    // A palette that makePalette rejects changes nothing, and no signal is emitted.
    if (!palette)
        return std::nullopt;
    palettes_.push_back(*palette);
    persist();
    emit changed();
    return palette;
}

void SettingsBrandPaletteStore::deletePalette(const QUuid& id) {
    // An unknown id still causes a write and a changed signal.
    std::erase_if(palettes_, [&](const BrandPalette& palette) { return palette.id == id; });
    persist();
    emit changed();
}

void SettingsBrandPaletteStore::persist() {
    try {
        settings_.setValue(kSettingsKey, encodePalettes(palettes_));
        settings_.sync();
    } catch (const nlohmann::json::exception&) {
        // A name that is not UTF-8 cannot be written as JSON: nothing is stored.
    }
}

}  // namespace qv::app
