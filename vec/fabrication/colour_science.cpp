/*
 * Converts 8-bit sRGB to CIE Lab through linear light and white-normalised XYZ, splits RGB into a
 * naive CMYK and measures the CIEDE2000 difference between two Lab colours. srgb_to_lab chains
 * linear_channel, an XYZ matrix and lab_f. ciede2000 uses chroma_weight both to stretch the a axis
 * of low-chroma colours and to scale its rotation term, and hue_degrees for the angles. Nothing is
 * shared between calls; rgb_to_cmyk rounds its output through round_decimals.
 */
#include "vec/fabrication/colour_science.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::fabrication {
namespace {

// Undoes the sRGB transfer curve, which is linear below 0.04045 and a 2.4 power above it; for
// example 128 gives 0.502, then about 0.216.
double linear_channel(uint8_t value) {
    const double c = value / 255.0;
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

// Cube root above the threshold and a straight segment below it, so values near zero stay finite;
// white gives t = 1, then 1, so L = 116 - 16 = 100.
double lab_f(double t) {
    // the rounded constants, not the exact fractions: matches are compared against them
    constexpr double kEpsilon = 0.008856;
    constexpr double kKappaSlope = 7.787;
    return t > kEpsilon ? std::cbrt(t) : kKappaSlope * t + 16.0 / 116.0;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Greys, where both components are about zero, get hue 0 rather than whatever atan2 returns for
// signed zeros; the result lies in [0, 360).
double hue_degrees(double b, double a_prime) {
    if (std::fabs(b) < 1e-12 && std::fabs(a_prime) < 1e-12) return 0;
    const double h = degrees(std::atan2(b, a_prime));
    return h < 0 ? h + 360 : h;
}

// 25 to the 7th power, the chroma at which the a-axis correction is half its strength
constexpr double kPow25To7 = 6103515625.0;

// Rises from 0 toward 1 with chroma; at chroma 25 it is sqrt(0.5), about 0.707.
double chroma_weight(double chroma) {
    const double c7 = std::pow(chroma, 7);
    return std::sqrt(c7 / (c7 + kPow25To7));
}

}  // namespace

double round_decimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Dividing X and Z by the D65 white (0.95047, 1, 1.08883) maps white to 1, 1, 1 and so to Lab 100,
// 0, 0.
Lab srgb_to_lab(RGB color) {
    const double r = linear_channel(color.r), g = linear_channel(color.g), b = linear_channel(color.b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// k is 1 minus the brightest channel, and each ink is that channel's share of what remains; (255,
// 0, 0) gives k 0, c 0, m 1, y 1. The near-black cut keeps the division by 1 - k away from zero.
std::array<double, 4> rgb_to_cmyk(RGB color) {
    const double r = color.r / 255.0, g = color.g / 255.0, b = color.b / 255.0;
    const double k = 1 - std::max({r, g, b});
    if (k >= 0.9999) return {0, 0, 0, 1};
    const auto part = [k](double v) { return std::clamp((1 - v - k) / (1 - k), 0.0, 1.0); };
    return {round_decimals(part(r), 4), round_decimals(part(g), 4), round_decimals(part(b), 4),
            round_decimals(std::max(k, 0.0), 4)};
}

double ciede2000(const Lab& first, const Lab& second) {
    const double c1 = std::hypot(first.a, first.b), c2 = std::hypot(second.a, second.b);
    const double g = 0.5 * (1 - chroma_weight((c1 + c2) / 2));
    const double a1 = (1 + g) * first.a, a2 = (1 + g) * second.a;
    const double c1p = std::hypot(a1, first.b), c2p = std::hypot(a2, second.b);
    const double h1p = hue_degrees(first.b, a1), h2p = hue_degrees(second.b, a2);

    const double delta_l = second.l - first.l;
    const double delta_c = c2p - c1p;
    double delta_h_angle = h2p - h1p;
    // Wraps the hue difference into [-180, 180], so 350 and 10 differ by 20 and not by 340.
    if (delta_h_angle > 180) delta_h_angle -= 360;
    else if (delta_h_angle < -180) delta_h_angle += 360;

    double delta_h = 0;
    double mean_h = h1p + h2p;
    // When either chroma is about zero the hue carries no meaning, so delta_h stays 0 and mean_h
    // keeps the plain sum; otherwise mean_h takes the short way round, e.g. 350 and 10 give 0.
    if (c1p * c2p >= 1e-12) {
        delta_h = 2 * std::sqrt(c1p * c2p) * std::sin(radians(delta_h_angle / 2));
        if (std::fabs(h1p - h2p) <= 180) mean_h = (h1p + h2p) / 2;
        else if (h1p + h2p < 360) mean_h = (h1p + h2p + 360) / 2;
        else mean_h = (h1p + h2p - 360) / 2;
    }

    const double mean_l = (first.l + second.l) / 2;
    const double mean_c = (c1p + c2p) / 2;
    const double t = 1 - 0.17 * std::cos(radians(mean_h - 30)) + 0.24 * std::cos(radians(2 * mean_h)) +
                     0.32 * std::cos(radians(3 * mean_h + 6)) - 0.20 * std::cos(radians(4 * mean_h - 63));
    // Peaks at 30 degrees when the mean hue is 275, in the blues, where rt turns the chroma and
    // hue terms against each other.
    const double delta_theta = 30 * std::exp(-std::pow((mean_h - 275) / 25, 2));
    const double rc = 2 * chroma_weight(mean_c);
    const double lightness_offset = (mean_l - 50) * (mean_l - 50);
    const double sl = 1 + 0.015 * lightness_offset / std::sqrt(20 + lightness_offset);
    const double sc = 1 + 0.045 * mean_c;
    const double sh = 1 + 0.015 * mean_c * t;
    const double rt = -std::sin(radians(2 * delta_theta)) * rc;

    const double l_term = delta_l / sl, c_term = delta_c / sc, h_term = delta_h / sh;
    const double sum = l_term * l_term + c_term * c_term + h_term * h_term + rt * c_term * h_term;
    // The rt cross term can pull the sum slightly below zero, so it is clamped before the root.
    return std::sqrt(std::max(sum, 0.0));
}

}  // namespace qv::fabrication
