/*
 * Maps the app's symbol names to icons through one table that pairs each symbol with a freedesktop
 * theme name and a bundled drawing. studioIcon prefers the desktop theme's picture and falls back
 * to the bundled file. tintedStudioIcon always uses the bundled drawing and recolours it through a
 * private icon engine. All three public functions look the symbol up with entryFor, so a symbol
 * missing from the table yields a null icon or false.
 */
#include "app/views/studio_icons.h"

#include <array>

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace qv::app {
namespace {

// Every field points at a string literal, which lets the rows live in a constexpr array.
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
    IconEntry{"arrow.down.circle.fill", "go-down", "arrow.down.circle.fill.svg"},
    IconEntry{"arrow.down.doc", "document-save", "arrow.down.doc.svg"},
    IconEntry{"arrow.turn.down.left", "format-text-direction-ltr", "arrow.turn.down.left.svg"},
    IconEntry{"arrow.uturn.backward", "edit-undo", "arrow.uturn.backward.svg"},
    IconEntry{"arrow.uturn.forward", "edit-redo", "arrow.uturn.forward.svg"},
    IconEntry{"character.textbox", "", "character.textbox.svg"},
    IconEntry{"checkerboard.rectangle", "image-x-generic", "checkerboard.rectangle.svg"},
    IconEntry{"checkmark", "object-select", "checkmark.svg"},
    IconEntry{"checkmark.circle", "", "checkmark.circle.svg"},
    IconEntry{"checkmark.circle.fill", "emblem-default", "checkmark.circle.fill.svg"},
    IconEntry{"checkmark.seal.fill", "", "checkmark.seal.fill.svg"},
    IconEntry{"chevron.down", "pan-down", "chevron.down.svg"},
    IconEntry{"chevron.left.forwardslash.chevron.right", "", "chevron.left.forwardslash.chevron.right.svg"},
    IconEntry{"chevron.right", "go-next", "chevron.right.svg"},
    IconEntry{"chevron.up.chevron.down", "", "chevron.up.chevron.down.svg"},
    IconEntry{"clipboard", "edit-paste", "clipboard.svg"},
    IconEntry{"clock", "appointment-soon", "clock.svg"},
    IconEntry{"clock.arrow.circlepath", "document-open-recent", "clock.arrow.circlepath.svg"},
    IconEntry{"cpu", "", "cpu.svg"},
    IconEntry{"doc.on.doc", "edit-copy", "doc.on.doc.svg"},
    IconEntry{"doc.richtext", "x-office-document", "doc.richtext.svg"},
    IconEntry{"exclamationmark.octagon.fill", "dialog-error", "exclamationmark.octagon.fill.svg"},
    IconEntry{"exclamationmark.triangle", "dialog-warning", "exclamationmark.triangle.svg"},
    IconEntry{"exclamationmark.triangle.fill", "dialog-warning", "exclamationmark.triangle.fill.svg"},
    IconEntry{"eye", "", "eye.svg"},
    IconEntry{"eye.slash", "", "eye.slash.svg"},
    IconEntry{"film", "video-x-generic", "film.svg"},
    IconEntry{"folder", "folder", "folder.svg"},
    IconEntry{"folder.badge.gearshape", "", "folder.badge.gearshape.svg"},
    IconEntry{"gearshape", "preferences-system", "gearshape.svg"},
    IconEntry{"info.circle", "dialog-information", "info.circle.svg"},
    IconEntry{"info.circle.fill", "dialog-information", "info.circle.fill.svg"},
    IconEntry{"laser.burst", "", "laser.burst.svg"},
    IconEntry{"magnifyingglass", "edit-find", "magnifyingglass.svg"},
    IconEntry{"minus.magnifyingglass", "zoom-out", "minus.magnifyingglass.svg"},
    IconEntry{"person.crop.rectangle", "", "person.crop.rectangle.svg"},
    IconEntry{"photo", "image-x-generic", "photo.svg"},
    IconEntry{"plus", "list-add", "plus.svg"},
    IconEntry{"plus.magnifyingglass", "zoom-in", "plus.magnifyingglass.svg"},
    IconEntry{"printer", "document-print", "printer.svg"},
    IconEntry{"puzzlepiece.extension", "", "puzzlepiece.extension.svg"},
    IconEntry{"rectangle.dashed", "edit-select-all", "rectangle.dashed.svg"},
    IconEntry{"rectangle.split.2x1", "", "rectangle.split.2x1.svg"},
    IconEntry{"scissors", "edit-cut", "scissors.svg"},
    IconEntry{"sidebar.right", "", "sidebar.right.svg"},
    IconEntry{"slider.horizontal.3", "", "slider.horizontal.3.svg"},
    IconEntry{"sparkles", "starred", "sparkles.svg"},
    IconEntry{"square.and.arrow.down", "document-import", "square.and.arrow.down.svg"},
    IconEntry{"square.and.arrow.down.on.square", "document-save-as", "square.and.arrow.down.on.square.svg"},
    IconEntry{"square.and.arrow.up", "document-send", "square.and.arrow.up.svg"},
    IconEntry{"square.grid.3x3", "view-grid", "square.grid.3x3.svg"},
    IconEntry{"square.on.circle", "", "square.on.circle.svg"},
    IconEntry{"square.on.square.intersection.dashed", "", "square.on.square.intersection.dashed.svg"},
    IconEntry{"square.stack.3d.forward.dottedline", "", "square.stack.3d.forward.dottedline.svg"},
    IconEntry{"star.fill", "emblem-favorite", "star.fill.svg"},
    IconEntry{"stop.circle", "media-playback-stop", "stop.circle.svg"},
    IconEntry{"terminal", "utilities-terminal", "terminal.svg"},
    IconEntry{"textformat.abc", "", "textformat.abc.svg"},
    IconEntry{"textformat.size.larger", "format-font-size-more", "textformat.size.larger.svg"},
    IconEntry{"textformat.size.smaller", "format-font-size-less", "textformat.size.smaller.svg"},
    IconEntry{"trash", "edit-delete", "trash.svg"},
    IconEntry{"viewfinder", "camera-photo", "viewfinder.svg"},
    IconEntry{"wand.and.stars", "", "wand.and.stars.svg"},
    IconEntry{"xmark", "window-close", "xmark.svg"},
    IconEntry{"xmark.octagon", "dialog-error", "xmark.octagon.svg"},
    IconEntry{"xmark.octagon.fill", "dialog-error", "xmark.octagon.fill.svg"},
};

// A linear scan over the table: the first row whose symbol equals the name wins, and nullptr means
// the symbol is unknown.
const IconEntry* entryFor(const QString& symbolName) {
    for (const IconEntry& entry : kIcons) {
        if (symbolName == QLatin1String(entry.symbol)) return &entry;
    }
    return nullptr;
}

QString bundledFile(const IconEntry& entry) {
    // Bundled files are read from the Qt resource system under the studio-icons prefix.
    return QStringLiteral(":/studio-icons/") + QLatin1String(entry.fallbackFile);
}

// Draws the bundled picture at the size asked and paints every inked pixel in one colour.
class TintedIconEngine final : public QIconEngine {
  public:
    // Holds the bundled drawing as a QIcon along with the single colour that every inked pixel
    // takes.
    TintedIconEngine(const QString& file, const QColor& colour) : drawing_(file), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The rect is in logical pixels. Scaling by the device's pixel ratio renders a 16 by 16
        // rect on a 2x screen as a 32 by 32 pixmap, so the icon stays sharp.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatioF(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The drawing is requested in Normal mode at ratio 1.0 so it comes out unaltered; the
        // disabled look comes from the tint below, not from Qt's own greying.
        QPixmap tinted = drawing_.pixmap(size, 1.0, QIcon::Normal, state);
        QPainter painter(&tinted);
        // SourceIn keeps each pixel's alpha from the drawing and takes its colour from the fill,
        // so anti-aliased edges stay soft while the colour is replaced.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor ink = colour_;
        // Disabled icons get 40 percent of the colour's alpha, so an opaque colour becomes alpha
        // 0.4.
        if (mode == QIcon::Disabled) ink.setAlphaF(ink.alphaF() * 0.4f);
        painter.fillRect(tinted.rect(), ink);
        return tinted;
    }
    // The clone copies both the drawing and the colour, so it paints the same tint.
    QIconEngine* clone() const override { return new TintedIconEngine(*this); }

  private:
    QIcon drawing_;
    QColor colour_;
};

}  // namespace

QIcon tintedStudioIcon(const QString& symbolName, const QColor& colour) {
    const IconEntry* entry = entryFor(symbolName);
    // An unknown symbol gives a null QIcon instead of an engine with no file.
    if (!entry) return {};
    return QIcon(new TintedIconEngine(bundledFile(*entry), colour));
}

QIcon studioIcon(const QString& symbolName) {
    const IconEntry* entry = entryFor(symbolName);
    if (!entry) return {};
    // The bundled file serves both as the direct result and as fromTheme's fallback.
    const QIcon fallback(bundledFile(*entry));
    // A symbol no freedesktop name stands for is always our drawing.
    if (*entry->themeName == '\0')
        return fallback;
    // QIcon::fromTheme returns the fallback when the current theme has no icon of that name.
    return QIcon::fromTheme(QLatin1String(entry->themeName), fallback);
}

// Returns true for any symbol in the table, whether or not the desktop theme has a picture for it.
bool hasStudioIcon(const QString& symbolName) { return entryFor(symbolName) != nullptr; }

}  // namespace qv::app
