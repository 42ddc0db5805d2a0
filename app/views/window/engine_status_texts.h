#pragma once
// What the engine footer shows for each state of the local engine: title, subtitle, the
// indicator (a dot or a glyph) and its colour, and whether the chevron or the Retry button
// stands beside it.

#include <QColor>
#include <QString>

#include "app/services/engine_state.h"
#include "app/views/accessibility_theme.h"

namespace qv::app {

struct EngineStatusPresentation {
    enum class Indicator { dot, warningGlyph, errorGlyph };

    QString title;
    QString subtitle;
    Indicator indicator = Indicator::dot;
    QColor colour;
    // The chevron shows in every state but error; Retry only in error.
    bool showsRetry = false;
};

// `appearance` picks the status colours' variant.
EngineStatusPresentation engineStatusPresentation(const EngineState& state,
                                                  Appearance appearance = currentAppearance());

// "Engine status: <title>, <subtitle>".
QString engineStatusAccessibleName(const EngineStatusPresentation& presentation);

// The indicator's symbol name; empty for the dot.
QString engineStatusSymbol(EngineStatusPresentation::Indicator indicator);

}  // namespace qv::app
