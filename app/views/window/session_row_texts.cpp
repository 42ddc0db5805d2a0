/*
 * Turns a session into the words its history row shows and speaks. rowWinnerCandidate picks the
 * candidate the row reports, sessionRowStatus uses it to choose one of four states, and
 * sessionRowSummary switches on that state to build the sentence, reading the same winner's
 * similarity through spokenMatch. The visible match and the spoken one round the same value
 * differently: one decimal for the eye, a whole percent for speech.
 */
#include "app/views/window/session_row_texts.h"

#include <cmath>
#include <limits>

namespace qv::app {
namespace {

QString modeLabel(TraceMode mode) {
    return QString::fromStdString(label(mode));
}

QString title(const SessionItem& item) {
    return QString::fromStdString(item.title);
}

// The spoken match: whole percent, halves away from zero. A value that cannot be a percent (not
// finite, or beyond any integer) is spoken as unknown rather than as a made-up number.
QString spokenMatch(double ssim) {
    const double percent = ssim * 100;
    if (!std::isfinite(percent) ||
        std::fabs(percent) > static_cast<double>(std::numeric_limits<long long>::max()))
        return QStringLiteral("unknown percent match");
    // A percent of 97.5 is spoken as 98, 97.4 as 97 and -2.5 as -3; the range check above keeps
    // llround's result inside long long.
    return QString::number(std::llround(percent)) + QStringLiteral(" percent match");
}

}  // namespace

// A winner name that matches no candidate still yields a candidate, the first, so any result with
// at least one candidate counts as completed.
const CandidateDTO* rowWinnerCandidate(const SessionItem& item) {
    if (!item.result || item.result->candidates.empty())
        return nullptr;
    for (const CandidateDTO& candidate : item.result->candidates)
        if (candidate.name == item.result->winnerName)
            return &candidate;
    return &item.result->candidates.front();
}

// The order decides conflicts: a session being traced here reads as running even with a result or
// an error, and a result outranks an error message.
SessionRowStatus sessionRowStatus(const SessionItem& item, bool isRunningHere) {
    if (isRunningHere)
        return SessionRowStatus::running;
    if (rowWinnerCandidate(item) != nullptr)
        return SessionRowStatus::completed;
    if (item.errorMessage)
        return SessionRowStatus::failed;
    return SessionRowStatus::queued;
}

QString sessionMatchText(double ssim) {
    const double percent = ssim * 100;
    if (!std::isfinite(percent))
        return QStringLiteral("\u2013");
    // An ssim of 0.5 gives percent 50 and the text "50.0%".
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QString queuedLineText(TraceMode mode) {
    return QStringLiteral("Queued \u00b7 ") + modeLabel(mode);
}

bool showsQABadge(const SessionItem& item, bool isRunningHere) {
    return item.needsQAReview && !isRunningHere;
}

QString sessionRowSummary(const SessionItem& item, bool isRunningHere) {
    switch (sessionRowStatus(item, isRunningHere)) {
        case SessionRowStatus::running:
            return title(item) + QStringLiteral(", tracing in progress");
        case SessionRowStatus::completed: {
            QString text = title(item) + QStringLiteral(", ") + modeLabel(item.mode) +
                           QStringLiteral(" mode, ") + spokenMatch(rowWinnerCandidate(item)->metrics.ssim);
            if (item.needsQAReview)
                text += QStringLiteral(", needs QA review");
            return text;
        }
        case SessionRowStatus::failed:
            return title(item) + QStringLiteral(", failed");
        case SessionRowStatus::queued:
            return title(item) + QStringLiteral(", queued in ") + modeLabel(item.mode) +
                   QStringLiteral(" mode");
    }
    // Reached only for a status value outside the four enumerators; the bare title is the
    // fallback.
    return title(item);
}

}  // namespace qv::app
