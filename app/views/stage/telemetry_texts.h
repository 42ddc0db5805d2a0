#pragma once
// The texts of the telemetry bar: the zoom label and its spoken value, the route's labels, the
// metrics summary and the pills (in the user's locale), the live token figures and the engine
// telemetry rows (plain formats, with a point whatever the locale).

#include <optional>
#include <utility>
#include <vector>

#include <QLocale>
#include <QString>

#include "app/model/interface_enums.h"
#include "app/model/result_records.h"
#include "app/model/session_state.h"

namespace qv::app {

// "Fit" while fitting, else the scale in whole percent, cut towards zero (0.999 reads "99%").
QString zoomLabelText(bool fitToWindow, double zoomScale);
// "Fit to window", else the percent rounded, halves away from zero ("100 percent" for 0.999).
QString zoomSpokenValue(bool fitToWindow, double zoomScale);

// "facetor" exactly: the router chose the tracer.
bool routeIsPixelTrace(const RouteDecisionDTO& route);
// "Auto → Vurur Arizu", "Auto → Fast AI" or "Auto → Semantic AI".
QString routeShortLabel(const RouteDecisionDTO& route);
// "Pixel", "Fast AI" or "AI".
QString routeChipLabel(const RouteDecisionDTO& route);
// The other engine: Accurate after the tracer, the tracer after a model mode.
TraceMode routeOverrideMode(const RouteDecisionDTO& route);

// "97.3% Match" and "97.3%", the decimal sign of `locale`.
QString metricsMatchText(double ssim, const QLocale& locale = QLocale());
QString pillMatchText(double ssim, const QLocale& locale = QLocale());
// "Smooth, 97.3 percent match, best match".
QString pillAccessibleLabel(const CandidateDTO& candidate, double ssim, bool isWinner);
// "412 nodes" from the fabrication audit, else "87 shapes" from the element count.
QString shapeCountText(const CandidateSessionState& state);

// "1234 tok" and "37 tok/s".
QString liveTokensText(std::int64_t tokens);
QString liveRateText(double tokensPerSecond);

// "Canvas backdrop: Auto (Ctrl+B)".
QString backdropTooltip(CanvasBackdrop setting);

using SpecRow = std::pair<QString, QString>;
// The engine telemetry popover's rows, in order, each only when it applies.
std::vector<SpecRow> engineTelemetryRows(const CompleteResultDTO& result, const CandidateDTO* selected,
                                         const CandidateSessionState& state);

}  // namespace qv::app
