#pragma once
// The list of brand palettes the inspector offers: the built-in three until the user changes
// the list, then the user's list (built-in entries included) as stored in the settings. Every
// member is called on the GUI thread.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QUuid>

#include "app/services/brand_palette.h"

namespace qv::app {

class BrandPaletteStore : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // In display order. changed() announces every change.
    virtual const std::vector<BrandPalette>& palettes() const = 0;
    // Appends a palette made from the typed name and colour text and stores the list; none, with
    // nothing changed, when the text holds no valid colour.
    virtual std::optional<BrandPalette> addPalette(const std::string& name, const std::string& rawHexes) = 0;
    // Removes every palette with the id (built-in ones too) and stores the list, also when none
    // had it.
    virtual void deletePalette(const QUuid& id) = 0;

    static bool isBuiltIn(const QUuid& id) { return BrandPalettes::isBuiltIn(id); }

  signals:
    void changed();
};

}  // namespace qv::app
