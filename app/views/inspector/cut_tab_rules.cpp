/*
 * Turns candidate settings, preset ids and audits into the values the Cut tab displays, keeping no
 * state of its own. cutButtonForm and cutRunTitle share the same tests for warnings and staged
 * options, and cutRunTitle returns one of its three titles in every case.
 */
#include "app/views/inspector/cut_tab_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/views/inspector/inspector_texts.h"
#include "base/strings/strings.h"

namespace qv::app::inspector {
namespace {

// A tolerance at or below this simplifies nothing a cutter would notice: not an option staged.
constexpr double kSimplifyToleranceStagedAbove = 0.01;

// A missing audit counts as no warnings.
bool warningsPresent(const std::optional<FabricationAuditDTO>& audit) {
    return audit && audit->hasAnyWarnings();
}

}  // namespace

std::optional<double> parsePhysicalWidth(std::string_view text) {
    const std::string_view trimmed = strings::trim(text);
    double value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The number must use up the whole trimmed text, so "12 mm" fails; from_chars also takes no
    // leading '+', and an out-of-range value sets an error.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

bool physicalWidthInvalid(std::string_view text) {
    return !strings::trim(text).empty() && !parsePhysicalWidth(text);
}

std::string outputSizeLine(double width, std::int64_t origWidth, std::int64_t origHeight, const std::string& units) {
    // Each side counts as at least 1 pixel, so width 2 on 0 × 50 gives a height of 2 × 50 / 1 =
    // 100.
    const double height = width * double(std::max<std::int64_t>(origHeight, 1)) /
                          double(std::max<std::int64_t>(origWidth, 1));
    return "Output: " + fixed1(width) + " \u00d7 " + fixed1(height) + " " + units;
}

PresetOptionRows presetOptionRows(const std::string& presetID) {
    PresetOptionRows rows;
    // screenprint_dtf gets the stepper and underbase, embroidery_prep only the stepper,
    // journal_patent only the variant, and any other id none.
    rows.colorStepper = presetID == "screenprint_dtf" || presetID == "embroidery_prep";
    rows.underbase = presetID == "screenprint_dtf";
    rows.variant = presetID == "journal_patent";
    return rows;
}

std::int64_t presetColorLimit(const std::string& presetID) { return presetID == "embroidery_prep" ? 12 : 8; }

std::int64_t shownPresetColorCount(std::int64_t stored, const std::string& presetID) {
    // A stored 20 for embroidery_prep shows 12, a stored 10 for another preset shows 8, and 0 or
    // below shows 1.
    return std::max<std::int64_t>(1, std::min(stored, presetColorLimit(presetID)));
}

std::string preflightVerdict(const FabricationAuditDTO& audit) {
    const std::int64_t issues = static_cast<std::int64_t>(audit.issues.size());
    // An audit not ready for cut is reported first, whatever its warnings; both forms count the
    // audit's issue list.
    if (!audit.readyForCut)
        return "Needs Cut Fixes (" + countText(issues, "Issue", "Issues") + ")";
    if (audit.hasAnyWarnings())
        return "Needs Attention (" + countText(issues, "Warning", "Warnings") + ")";
    return "Cut & Print Ready";
}

bool hasStagedCutOptions(const CandidateEditSettings& settings) {
    return settings.simplifyTolerance > kSimplifyToleranceStagedAbove || settings.expandStrokes ||
           settings.weldSameColor || settings.knockoutOverlaps || settings.outlineTextOnCut;
}

CutButtonForm cutButtonForm(bool applyingCutReady, const std::optional<FabricationAuditDTO>& audit,
                            const CandidateEditSettings& settings) {
    if (applyingCutReady)
        return CutButtonForm::busy;
    // Staged options alone give the run form even with a clean audit.
    if (warningsPresent(audit) || hasStagedCutOptions(settings))
        return CutButtonForm::run;
    return CutButtonForm::nothingToDo;
}

std::string cutRunTitle(const std::optional<FabricationAuditDTO>& audit, const CandidateEditSettings& settings) {
    if (warningsPresent(audit))
        return "Fix Issues & Optimize";
    // Only the tolerance may be staged here: a tolerance of 0.4 with the four switches off gives
    // the simplify title.
    const bool onlySimplify = settings.simplifyTolerance > kSimplifyToleranceStagedAbove && !settings.expandStrokes &&
                              !settings.weldSameColor && !settings.knockoutOverlaps && !settings.outlineTextOnCut;
    if (onlySimplify)
        return "Simplify Paths (" + fixed1(settings.simplifyTolerance) + " px)";
    return "Apply Cut Optimization";
}

int stepPosition(double value, double step, int lastPosition) {
    // A non-finite value falls to position 0; otherwise the nearest step is clamped, so 9.0 at
    // step 0.2 with last position 15 gives 15, and a negative value gives 0.
    if (!std::isfinite(value))
        return 0;
    return std::clamp(static_cast<int>(std::lround(value / step)), 0, lastPosition);
}

// Rounds to thousandths whatever the step, so position 7 at step 0.2 gives 1.4.
double stepValue(int position, double step) {
    // Rounded to the step's decimals so that 3 × 0.1 is stored as 0.3, not 0.30000000000000004.
    return std::round(position * step * 1000.0) / 1000.0;
}

}  // namespace qv::app::inspector
