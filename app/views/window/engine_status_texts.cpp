/*
 * Maps each engine state to the footer's title, subtitle, indicator and colour, joins title and
 * subtitle into the accessible name, and names the glyph for each indicator that is not the dot.
 * Status colours come from WCAGStatusColors for the given appearance, except the ready and stopped
 * dots, which use fixed colours.
 */
#include "app/views/window/engine_status_texts.h"

namespace qv::app {
namespace {

// The desktop's standard blue and grey of status dots (sRGB), the same in every appearance.
const QColor kStandardBlue = QColor::fromRgbF(0.0f, 0.478f, 1.0f);
const QColor kStandardGrey = QColor::fromRgbF(0.557f, 0.557f, 0.576f);

QString upper(const std::string& precision) {
    return QString::fromStdString(precision).toUpper();
}

}  // namespace

EngineStatusPresentation engineStatusPresentation(const EngineState& state, Appearance appearance) {
    using Indicator = EngineStatusPresentation::Indicator;
    switch (state.kind) {
        case EngineState::Kind::ready: {
            // The precision is shown upper-cased: a precision of fp16 reads "CPU FP16 Ready".
            const QString precision = upper(state.precision);
            // The missing download is checked first, so it wins over the warm and ready texts.
            if (!state.activeModelDownloaded)
                return {QStringLiteral("AI Model Not Downloaded"),
                        QStringLiteral("Download ") + precision + QStringLiteral(" in Settings"),
                        Indicator::warningGlyph, WCAGStatusColors::warningText(appearance), false};
            if (state.modelLoaded)
                return {QStringLiteral("CPU ") + precision + QStringLiteral(" Warm"),
                        QStringLiteral("CPU (OpenBLAS)"), Indicator::dot,
                        WCAGStatusColors::successText(appearance), false};
            return {QStringLiteral("CPU ") + precision + QStringLiteral(" Ready"),
                    QStringLiteral("Loads on first trace"), Indicator::dot, kStandardBlue, false};
        }
        case EngineState::Kind::error:
            // The error's own message becomes the subtitle, and only this state asks for Retry.
            return {QStringLiteral("Engine Error"), QString::fromStdString(state.message),
                    Indicator::errorGlyph, WCAGStatusColors::errorText(appearance), true};
        case EngineState::Kind::stopped:
            return {QStringLiteral("Engine Stopped"), QStringLiteral("Offline"), Indicator::dot,
                    kStandardGrey, false};
        case EngineState::Kind::starting:
            // Starting leaves the switch, as would any value not listed, and gets the texts after
            // it.
            break;
    }
    return {QStringLiteral("Starting CPU engine\u2026"), QStringLiteral("Binding local socket"),
            Indicator::dot, WCAGStatusColors::warningText(appearance), false};
}

QString engineStatusAccessibleName(const EngineStatusPresentation& presentation) {
    return QStringLiteral("Engine status: ") + presentation.title + QStringLiteral(", ") +
           presentation.subtitle;
}

QString engineStatusSymbol(EngineStatusPresentation::Indicator indicator) {
    switch (indicator) {
        case EngineStatusPresentation::Indicator::warningGlyph:
            return QStringLiteral("exclamationmark.triangle.fill");
        case EngineStatusPresentation::Indicator::errorGlyph:
            return QStringLiteral("xmark.octagon.fill");
        case EngineStatusPresentation::Indicator::dot:
            break;
    }
    // The dot has no symbol; the footer draws it itself when it gets the empty name.
    return {};
}

}  // namespace qv::app
