/*
 * Computes the mean structural similarity of two equal-sized RGBA images. Both are composited over
 * white and reduced to luma. Local means, variances and covariance come from Gaussian-blurring the
 * luma planes and their pixelwise products. The per-pixel index is then averaged over every pixel.
 */
#include "vec/svgdoc/tests/ssim.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv::svgdoc::testing {

namespace {

std::vector<double> lumaOverWhite(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<double> out(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Straight alpha over white: a fully transparent pixel becomes 255, then the BT.601 luma
        // weights combine the channels.
        const double a = rgba[i * 4 + 3] / 255.0;
        auto over = [&](int c) { return rgba[i * 4 + c] * a + 255.0 * (1 - a); };
        out[i] = 0.299 * over(0) + 0.587 * over(1) + 0.114 * over(2);
    }
    return out;
}

// Separable Gaussian blur with edge clamping.
std::vector<double> blur(const std::vector<double>& in, int width, int height) {
    // Radius 5 gives the 11-tap window with sigma 1.5. Dividing by the sum makes the weights add
    // up to 1, so flat areas keep their value.
    constexpr int radius = 5;
    double kernel[2 * radius + 1];
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-(i * i) / (2 * 1.5 * 1.5));
    for (double& k : kernel) k /= sum;
    std::vector<double> tmp(in.size()), out(in.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) {
                // Clamping repeats the edge pixel for taps outside the image, in both passes.
                const int xx = std::clamp(x + i, 0, width - 1);
                v += kernel[i + radius] * in[static_cast<std::size_t>(y) * width + xx];
            }
            tmp[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int yy = std::clamp(y + i, 0, height - 1);
                v += kernel[i + radius] * tmp[static_cast<std::size_t>(yy) * width + x];
            }
            out[static_cast<std::size_t>(y) * width + x] = v;
        }
    }
    return out;
}

}  // namespace

double ssimOverWhite(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height) {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    // Both buffers must hold exactly width*height four-byte pixels.
    if (a.size() != n * 4 || b.size() != n * 4) throw std::invalid_argument("image sizes differ");
    const auto x = lumaOverWhite(a, width, height), y = lumaOverWhite(b, width, height);
    std::vector<double> xx(n), yy(n), xy(n);
    for (std::size_t i = 0; i < n; ++i) {
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const auto mx = blur(x, width, height), my = blur(y, width, height);
    const auto sxx = blur(xx, width, height), syy = blur(yy, width, height), sxy = blur(xy, width, height);
    // The constants are (0.01*255)^2 ≈ 6.5 and (0.03*255)^2 ≈ 58.5, which keep the ratio finite
    // where means and variances are near zero.
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Variance and covariance come from E[x²] − E[x]² using the blurred planes.
        const double vx = sxx[i] - mx[i] * mx[i], vy = syy[i] - my[i] * my[i], cov = sxy[i] - mx[i] * my[i];
        total += ((2 * mx[i] * my[i] + c1) * (2 * cov + c2)) /
                 ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
    }
    return total / static_cast<double>(n);
}

}  // namespace qv::svgdoc::testing
