#include "app/views/studio_icons.h"

#include <array>

namespace qv::app {
namespace {

struct IconEntry {
    const char* symbol;
    // The freedesktop icon naming specification's name, which every desktop theme provides
    // where it has the picture at all.
    const char* themeName;
    // Bundled beside the views (icons/<file>), drawn on a 24-unit grid in the current text colour.
    const char* fallbackFile;
};

// Add a row for each symbol a view shows; keep the rows in symbol order.
constexpr std::array kIcons{
    IconEntry{"arrow.clockwise", "view-refresh", "arrow.clockwise.svg"},
    IconEntry{"arrow.down.circle", "go-down", "arrow.down.circle.svg"},
    IconEntry{"arrow.uturn.backward", "edit-undo", "arrow.uturn.backward.svg"},
    IconEntry{"arrow.uturn.forward", "edit-redo", "arrow.uturn.forward.svg"},
    IconEntry{"checkmark", "object-select", "checkmark.svg"},
    IconEntry{"chevron.down", "pan-down", "chevron.down.svg"},
    IconEntry{"clock", "appointment-soon", "clock.svg"},
    IconEntry{"doc.on.doc", "edit-copy", "doc.on.doc.svg"},
    IconEntry{"exclamationmark.triangle", "dialog-warning", "exclamationmark.triangle.svg"},
    IconEntry{"folder", "folder", "folder.svg"},
    IconEntry{"gearshape", "preferences-system", "gearshape.svg"},
    IconEntry{"info.circle", "dialog-information", "info.circle.svg"},
    IconEntry{"magnifyingglass", "edit-find", "magnifyingglass.svg"},
    IconEntry{"minus.magnifyingglass", "zoom-out", "minus.magnifyingglass.svg"},
    IconEntry{"plus.magnifyingglass", "zoom-in", "plus.magnifyingglass.svg"},
    IconEntry{"trash", "edit-delete", "trash.svg"},
    IconEntry{"xmark", "window-close", "xmark.svg"},
    IconEntry{"xmark.octagon", "dialog-error", "xmark.octagon.svg"},
};

const IconEntry* entryFor(const QString& symbolName) {
    for (const IconEntry& entry : kIcons) {
        if (symbolName == QLatin1String(entry.symbol)) return &entry;
    }
    return nullptr;
}

}  // namespace

QIcon studioIcon(const QString& symbolName) {
    const IconEntry* entry = entryFor(symbolName);
    if (!entry) return {};
    const QIcon fallback(QStringLiteral(":/studio-icons/") + QLatin1String(entry->fallbackFile));
    return QIcon::fromTheme(QLatin1String(entry->themeName), fallback);
}

bool hasStudioIcon(const QString& symbolName) { return entryFor(symbolName) != nullptr; }

}  // namespace qv::app
