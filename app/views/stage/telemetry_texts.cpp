/*
 * Builds the strings the telemetry bar shows, each from plain values or result records, without
 * touching any widget. Match percentages for the summary and the pills go through the passed
 * QLocale. `plain` uses QString::number, which always writes a point, for the token rate, the
 * accessible pill label and the engine telemetry rows. Every route text branches on the selected
 * mode string, and any mode other than the tracer or "fast" is treated as the semantic model.
 */
#include "app/views/stage/telemetry_texts.h"

#include <cmath>

namespace qv::app {
namespace {

// Fixed-point with `decimals` digits after the point, whatever the locale.
QString plain(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// A scale a hair under a whole percent only through binary rounding (0.29 × 100 is
// 28.999999999999996) still reads as that percent; 0.999 stays 99%.
constexpr double kPercentSlack = 1e-9;

}  // namespace

QString zoomLabelText(bool fitToWindow, double zoomScale) {
    if (fitToWindow)
        return QStringLiteral("Fit");
    // Truncates after adding the slack. A scale of 0.125 gives exactly 12.5, so the label reads
    // 12% while zoomSpokenValue says 13 percent.
    return QString::number(static_cast<long long>(std::trunc(zoomScale * 100 + kPercentSlack))) + QLatin1Char('%');
}

QString zoomSpokenValue(bool fitToWindow, double zoomScale) {
    if (fitToWindow)
        return QStringLiteral("Fit to window");
    // llround rounds halves away from zero, so 0.125 is spoken as 13 percent.
    return QString::number(std::llround(zoomScale * 100)) + QStringLiteral(" percent");
}

bool routeIsPixelTrace(const RouteDecisionDTO& route) {
    // Exact, case-sensitive comparison; any other mode string counts as a model route.
    return route.selectedMode == "facetor";
}

QString routeShortLabel(const RouteDecisionDTO& route) {
    if (routeIsPixelTrace(route))
        return QStringLiteral("Auto \u2192 Vurur Arizu");
    if (route.selectedMode == "fast")
        return QStringLiteral("Auto \u2192 Fast AI");
    return QStringLiteral("Auto \u2192 Semantic AI");
}

QString routeChipLabel(const RouteDecisionDTO& route) {
    if (routeIsPixelTrace(route))
        return QStringLiteral("Pixel");
    if (route.selectedMode == "fast")
        return QStringLiteral("Fast AI");
    return QStringLiteral("AI");
}

TraceMode routeOverrideMode(const RouteDecisionDTO& route) {
    // Has only two outcomes: a tracer route offers Accurate, and every other route offers the
    // tracer.
    return routeIsPixelTrace(route) ? TraceMode::accurate : TraceMode::facetor;
}

QString metricsMatchText(double ssim, const QLocale& locale) {
    // The SSIM fraction is scaled to percent with one decimal in the locale's format; 0.9734 reads
    // "97,3% Match" under a German locale.
    return locale.toString(ssim * 100, 'f', 1) + QStringLiteral("% Match");
}

QString pillMatchText(double ssim, const QLocale& locale) {
    return locale.toString(ssim * 100, 'f', 1) + QLatin1Char('%');
}

QString pillAccessibleLabel(const CandidateDTO& candidate, double ssim, bool isWinner) {
    // Goes through `plain`, so the spoken label keeps a point even where the visual pill shows a
    // comma.
    QString text = QString::fromStdString(candidate.displayTitle()) + QStringLiteral(", ") + plain(ssim * 100, 1) +
                   QStringLiteral(" percent match");
    if (isWinner)
        text += QStringLiteral(", best match");
    return text;
}

QString shapeCountText(const CandidateSessionState& state) {
    // Whenever an audit is present, its node count is shown in place of the element count.
    if (state.fabricationAudit)
        return QString::number(state.fabricationAudit->totalNodes) + QStringLiteral(" nodes");
    return QString::number(state.metrics.elementCount) + QStringLiteral(" shapes");
}

QString liveTokensText(std::int64_t tokens) {
    return QString::number(static_cast<long long>(tokens)) + QStringLiteral(" tok");
}

QString liveRateText(double tokensPerSecond) {
    return plain(tokensPerSecond, 0) + QStringLiteral(" tok/s");
}

QString backdropTooltip(CanvasBackdrop setting) {
    return QStringLiteral("Canvas backdrop: %1 (Ctrl+B)").arg(QString::fromStdString(label(setting)));
}

// Rows come in a fixed order. Candidate, Wang SSIM and Edge-IoU always appear, with Candidate
// showing an em dash when nothing is selected. Tokens appears only with a selected candidate, and
// Total time always. Peak RAM appears only for a positive figure, and the Auto-Router and Analyze
// time pair only when the result carries a route decision. The list therefore holds between four
// rows (no selection, no memory figure, no route) and eight.
std::vector<SpecRow> engineTelemetryRows(const CompleteResultDTO& result, const CandidateDTO* selected,
                                         const CandidateSessionState& state) {
    std::vector<SpecRow> rows;
    rows.emplace_back(QStringLiteral("Candidate"),
                      selected ? QString::fromStdString(selected->technicalLabel()) : QStringLiteral("\u2014"));
    rows.emplace_back(QStringLiteral("Wang SSIM"), plain(state.metrics.ssim, 5));
    rows.emplace_back(QStringLiteral("Edge-IoU"), plain(state.metrics.edgeIoU, 5));
    if (selected)
        rows.emplace_back(QStringLiteral("Tokens"), QString::number(static_cast<long long>(selected->tokens)) +
                                                        QStringLiteral(" (") + plain(selected->decodeTps, 1) +
                                                        QStringLiteral(" tok/s)"));
    rows.emplace_back(QStringLiteral("Total time"), plain(result.totalS, 2) + QLatin1Char('s'));
    if (result.peakMemoryGb > 0)
        rows.emplace_back(QStringLiteral("Peak RAM"), plain(result.peakMemoryGb, 2) + QStringLiteral(" GB"));
    if (result.routeDecision) {
        rows.emplace_back(QStringLiteral("Auto-Router"), routeShortLabel(*result.routeDecision));
        rows.emplace_back(QStringLiteral("Analyze time"), plain(result.routeDecision->elapsedMs, 2) + QStringLiteral(" ms"));
    }
    return rows;
}

}  // namespace qv::app
