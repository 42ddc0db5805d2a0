#pragma once
// What the Cut tab decides from a candidate's state: the physical width the user typed and the
// output size it gives, which preset options stand, the preflight verdict, and the form and title
// of the cut optimisation button. Pure functions over the model's records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/inspection_records.h"
#include "app/model/session_state.h"

namespace qv::app::inspector {

// The trimmed text read as a whole number (a point as decimal sign, exponent allowed); counts only
// when finite and above 0. "3,5", "inf", "nan", "0", "-2" and "12 mm" give none.
std::optional<double> parsePhysicalWidth(std::string_view text);
// A width was typed and it is no positive number (a blank text is neither valid nor invalid).
bool physicalWidthInvalid(std::string_view text);
// "Output: 10.0 × 7.5 mm" for width 10 on 800 × 600 pixels; a side of 0 pixels counts as 1.
std::string outputSizeLine(double width, std::int64_t origWidth, std::int64_t origHeight, const std::string& units);

// The options each preset offers.
struct PresetOptionRows {
    bool colorStepper = false;
    bool underbase = false;
    bool variant = false;
};
PresetOptionRows presetOptionRows(const std::string& presetID);
// 12 threads for embroidery, 8 inks otherwise.
std::int64_t presetColorLimit(const std::string& presetID);
// The stored count as the stepper shows it: within 1 and the preset's limit.
std::int64_t shownPresetColorCount(std::int64_t stored, const std::string& presetID);

// "Cut & Print Ready", "Needs Attention (N Warnings)" or "Needs Cut Fixes (N Issues)".
std::string preflightVerdict(const FabricationAuditDTO& audit);

// Cut options beyond the defaults are waiting to be applied (auto-close does not count).
bool hasStagedCutOptions(const CandidateEditSettings& settings);

enum class CutButtonForm { busy, run, nothingToDo };
CutButtonForm cutButtonForm(bool applyingCutReady, const std::optional<FabricationAuditDTO>& audit,
                            const CandidateEditSettings& settings);
// The run form's title: "Fix Issues & Optimize", "Simplify Paths (0.2 px)" or "Apply Cut Optimization".
std::string cutRunTitle(const std::optional<FabricationAuditDTO>& audit, const CandidateEditSettings& settings);

// A stepped slider's integer position for a value (nearest step, clamped), and back.
int stepPosition(double value, double step, int lastPosition);
double stepValue(int position, double step);

}  // namespace qv::app::inspector
