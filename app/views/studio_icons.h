#pragma once
// The one table from the symbol names the studio's views use to icons: the desktop theme's icon of
// the matching freedesktop name where the theme has one, else a drawing bundled with the studio,
// so every view shows the same picture for a symbol and none is ever blank.

#include <QColor>
#include <QIcon>
#include <QString>

namespace qv::app {

// The icon for a symbol name of the table ("magnifyingglass", "doc.on.doc", ...). A name the
// table does not hold gives a null icon: a view that shows one has a missing table entry.
QIcon studioIcon(const QString& symbolName);

// The symbol's bundled drawing in one colour at every size, for symbols that carry a status colour
// or a button's text colour (a theme's own picture would keep its own colours); dimmed when
// disabled. A name the table does not hold gives a null icon.
QIcon tintedStudioIcon(const QString& symbolName, const QColor& colour);

// Whether the table holds the name; tests check every name a view asks for.
bool hasStudioIcon(const QString& symbolName);

}  // namespace qv::app
