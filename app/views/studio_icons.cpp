#include "app/views/studio_icons.h"

#include <array>

namespace qv::app {
namespace {

struct IconEntry {
    const char* symbol;
    // The freedesktop icon naming specification's name, which every desktop theme provides
    // where it has the picture at all; empty where the specification names no such picture.
    const char* themeName;
    // Bundled beside the views (icons/<file>), drawn on a 24-unit grid in the current text colour.
    const char* fallbackFile;
};

// Add a row for each symbol a view shows; keep the rows in symbol order.
constexpr std::array kIcons{
    IconEntry{"archivebox", "", "archivebox.svg"},
    IconEntry{"arrow.clockwise", "view-refresh", "arrow.clockwise.svg"},
    IconEntry{"arrow.down.circle", "go-down", "arrow.down.circle.svg"},
    IconEntry{"arrow.down.doc", "document-save", "arrow.down.doc.svg"},
    IconEntry{"arrow.uturn.backward", "edit-undo", "arrow.uturn.backward.svg"},
    IconEntry{"arrow.uturn.forward", "edit-redo", "arrow.uturn.forward.svg"},
    IconEntry{"character.textbox", "", "character.textbox.svg"},
    IconEntry{"checkmark", "object-select", "checkmark.svg"},
    IconEntry{"checkmark.circle", "", "checkmark.circle.svg"},
    IconEntry{"checkmark.seal.fill", "", "checkmark.seal.fill.svg"},
    IconEntry{"chevron.down", "pan-down", "chevron.down.svg"},
    IconEntry{"chevron.left.forwardslash.chevron.right", "", "chevron.left.forwardslash.chevron.right.svg"},
    IconEntry{"chevron.up.chevron.down", "", "chevron.up.chevron.down.svg"},
    IconEntry{"clock", "appointment-soon", "clock.svg"},
    IconEntry{"doc.on.doc", "edit-copy", "doc.on.doc.svg"},
    IconEntry{"doc.richtext", "x-office-document", "doc.richtext.svg"},
    IconEntry{"exclamationmark.triangle", "dialog-warning", "exclamationmark.triangle.svg"},
    IconEntry{"exclamationmark.triangle.fill", "", "exclamationmark.triangle.fill.svg"},
    IconEntry{"eye", "", "eye.svg"},
    IconEntry{"eye.slash", "", "eye.slash.svg"},
    IconEntry{"film", "video-x-generic", "film.svg"},
    IconEntry{"folder", "folder", "folder.svg"},
    IconEntry{"gearshape", "preferences-system", "gearshape.svg"},
    IconEntry{"info.circle", "dialog-information", "info.circle.svg"},
    IconEntry{"laser.burst", "", "laser.burst.svg"},
    IconEntry{"magnifyingglass", "edit-find", "magnifyingglass.svg"},
    IconEntry{"minus.magnifyingglass", "zoom-out", "minus.magnifyingglass.svg"},
    IconEntry{"person.crop.rectangle", "", "person.crop.rectangle.svg"},
    IconEntry{"photo", "image-x-generic", "photo.svg"},
    IconEntry{"plus.magnifyingglass", "zoom-in", "plus.magnifyingglass.svg"},
    IconEntry{"printer", "document-print", "printer.svg"},
    IconEntry{"scissors", "edit-cut", "scissors.svg"},
    IconEntry{"slider.horizontal.3", "", "slider.horizontal.3.svg"},
    IconEntry{"square.stack.3d.forward.dottedline", "", "square.stack.3d.forward.dottedline.svg"},
    IconEntry{"textformat.abc", "", "textformat.abc.svg"},
    IconEntry{"trash", "edit-delete", "trash.svg"},
    IconEntry{"wand.and.stars", "", "wand.and.stars.svg"},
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
    if (*entry->themeName == '\0')
        return fallback;
    return QIcon::fromTheme(QLatin1String(entry->themeName), fallback);
}

bool hasStudioIcon(const QString& symbolName) { return entryFor(symbolName) != nullptr; }

}  // namespace qv::app
