// The canvas's zoom and backdrop, and the toast every operation reports through.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/studio_view_model_p.h"
#include "base/strings/strings.h"

namespace qv::app {
namespace {

// Ascending order is required: zoomIn and zoomOut search these stops, and the first and last bound
// every scale the buttons or a multiplier can set.
constexpr std::array<double, 14> kZoomStops{0.25, 0.33, 0.5, 0.67, 0.75, 1.0, 1.25,
                                            1.5,  2.0,  2.5, 3.0,  4.0,  5.0, 6.0};
constexpr double kMinZoom = kZoomStops.front();
constexpr double kMaxZoom = kZoomStops.back();
// Two zoom values closer than this are the same stop: a pinch that ends a hair beside a stop
// does not make the next button press land on that same stop again.
constexpr double kSameStop = 0.01;
// Average artwork luminance below this counts as dark, which a light grid shows best.
constexpr double kDarkArtworkLuminance = 0.22;
// The WCAG 2.0 linearisation threshold (the sRGB standard's own is 0.04045).
constexpr double kLinearThreshold = 0.03928;

constexpr auto kToastTime = std::chrono::milliseconds(2600);
// A toast with a button stays longer, so that there is time to press it.
constexpr auto kToastWithActionTime = std::chrono::milliseconds(4000);

double srgbToLinear(int channel) {
    // Converts one 0–255 channel to linear light: at or below the threshold the curve is a
    // straight division by 12.92, above it the 2.4 power segment applies; 0 gives 0 and 255 gives
    // 1.
    const double c = channel / 255.0;
    return c <= kLinearThreshold ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

void StudioViewModel::zoomIn() {
    s_.fitToWindow = false;
    // Takes the first stop more than kSameStop above the scale; at 0.995 the stop 1.0 is skipped,
    // since it is not above 1.005, and 1.25 is chosen.
    const auto next = std::find_if(kZoomStops.begin(), kZoomStops.end(),
                                   [&](double stop) { return stop > s_.zoomScale + kSameStop; });
    // Past the last stop, the scale settles on the largest one.
    s_.zoomScale = next == kZoomStops.end() ? kMaxZoom : *next;
    publish(Part::canvas);
}

void StudioViewModel::zoomOut() {
    s_.fitToWindow = false;
    // Searches from the top for the first stop more than kSameStop below; at 1.004 the stop 1.0 is
    // not below 0.994, so 0.75 is chosen.
    const auto previous = std::find_if(kZoomStops.rbegin(), kZoomStops.rend(),
                                       [&](double stop) { return stop < s_.zoomScale - kSameStop; });
    s_.zoomScale = previous == kZoomStops.rend() ? kMinZoom : *previous;
    publish(Part::canvas);
}

void StudioViewModel::applyZoomMultiplier(double multiplier) {
    // A non-finite, zero or negative multiplier is ignored, so the scale never becomes zero or
    // NaN.
    if (!std::isfinite(multiplier) || multiplier <= 0)
        return;
    s_.fitToWindow = false;
    // Clamped to the stop range; 4.0 times 2 gives 6.0, and 0.3 times 0.5 gives 0.25.
    s_.zoomScale = std::clamp(s_.zoomScale * multiplier, kMinZoom, kMaxZoom);
    publish(Part::canvas);
}

void StudioViewModel::zoomFit() {
    s_.fitToWindow = true;
    // Fit mode sizes the canvas; the scale goes back to 1.0, so a later zoomIn lands on 1.25.
    s_.zoomScale = 1.0;
    publish(Part::canvas);
}

void StudioViewModel::cycleCanvasBackdrop() {
    s_.canvasBackdrop = nextCase(s_.canvasBackdrop);
    publish(Part::canvas);
    showToast("Canvas Backdrop: " + label(s_.canvasBackdrop), ToastStyle::info);
}

CanvasBackdrop StudioViewModel::resolvedCanvasBackdrop() const {
    if (s_.canvasBackdrop != CanvasBackdrop::automatic)
        return s_.canvasBackdrop;
    // The active candidate's inspection reflects its edits; without one, the selected candidate's
    // own inspection is used.
    const std::vector<ColorEntry>* colors = nullptr;
    if (const CandidateSessionState* state = activeCandidateState())
        colors = &state->inspection.colors;
    else if (const CandidateDTO* candidate = selectedCandidate())
        colors = &candidate->inspection.colors;
    double weightedSum = 0;
    double totalWeight = 0;
    if (colors != nullptr) {
        for (const ColorEntry& entry : *colors) {
            const std::optional<double> luminance = relativeLuminance(entry.hex);
            if (!luminance)
                continue;
            // Colours are weighted by count, a count of 0 or 1 weighing 1; black with count 3 and
            // white with count 1 average 0.25, not below 0.22, so the dark grid is chosen.
            const double weight = entry.count > 1 ? static_cast<double>(entry.count) : 1.0;
            weightedSum += weight * *luminance;
            totalWeight += weight;
        }
    }
    if (totalWeight > 0)
        return weightedSum / totalWeight < kDarkArtworkLuminance ? CanvasBackdrop::lightGrid
                                                                 : CanvasBackdrop::darkGrid;
    // With no colour that parses, the system's appearance decides.
    return in_->services.windowing->prefersDarkAppearance() ? CanvasBackdrop::darkGrid
                                                            : CanvasBackdrop::lightGrid;
}

// Trims whitespace and an optional '#', expands a three-digit shorthand ("fa0" becomes "ffaa00");
// any other length, or a digit that is not hex, gives no value.
std::optional<double> StudioViewModel::relativeLuminance(const std::string& hex) {
    std::string_view text = strings::trim(hex);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    std::string digits(text);
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    const int red = static_cast<int>((value >> 16) & 0xff);
    const int green = static_cast<int>((value >> 8) & 0xff);
    const int blue = static_cast<int>(value & 0xff);
    // Weighted sum of linear channels, from 0 for black to 1 for white.
    return 0.2126 * srgbToLinear(red) + 0.7152 * srgbToLinear(green) + 0.0722 * srgbToLinear(blue);
}

void StudioViewModel::showToast(const std::string& message, ToastStyle style,
                                const std::optional<std::string>& actionLabel) {
    // A notice without a button ends the time in which the last deletion can be undone.
    if (!actionLabel)
        in_->lastDeletedSession.reset();
    s_.toastNotice = ToastNotice{message, style, actionLabel};
    publish(Part::notices);
    // Warnings are announced at medium priority, everything else at low.
    announce(message,
             style == ToastStyle::warning ? AnnouncementPriority::medium : AnnouncementPriority::low);
    const bool hasAction = actionLabel.has_value();
    // On expiry the notice is cleared; a toast with an action also ends the undo window of the
    // last deleted session then.
    in_->toastTimer =
        in_->services.clock->startTimer(hasAction ? kToastWithActionTime : kToastTime, [this, hasAction] {
            s_.toastNotice.reset();
            if (hasAction)
                in_->lastDeletedSession.reset();
            publish(Part::notices);
        });
}

}  // namespace qv::app
