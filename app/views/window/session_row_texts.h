#pragma once
// What a history row says about its session: which state it shows (running, completed, failed,
// queued), the match text, the queued line and the one sentence assistive technology reads for
// the whole row. Pure functions of the session, so the row and its tests agree.

#include <QString>

#include "app/model/session_state.h"

namespace qv::app {

enum class SessionRowStatus { running, completed, failed, queued };

// The candidate the row reports: the first whose name is the result's winner, else the first of
// the list; null without a result or candidates.
const CandidateDTO* rowWinnerCandidate(const SessionItem& item);

// The first that applies: running here, a winner exists, an error message, else queued.
SessionRowStatus sessionRowStatus(const SessionItem& item, bool isRunningHere);

// The winner's similarity as a percent with one decimal and a point ("97.5%"); "–" for a value
// that is not a finite number.
QString sessionMatchText(double ssim);

// "Queued · <mode>".
QString queuedLineText(TraceMode mode);

// Whether the "QA" badge shows: flagged for review and not being traced.
bool showsQABadge(const SessionItem& item, bool isRunningHere);

// "<title>, tracing in progress", "<title>, <mode> mode, <n> percent match[, needs QA review]"
// (n rounded, halves away from zero), "<title>, failed" or "<title>, queued in <mode> mode".
QString sessionRowSummary(const SessionItem& item, bool isRunningHere);

}  // namespace qv::app
