/*
 * Recolours an SVG. applyPaletteTransform inspects the document to learn its colours, then builds
 * a target palette from an explicit list (normalized and deduplicated) or by weighted k-means
 * quantization of the inspected colours. It then reparses the SVG and has PaletteWalk rewrite
 * every fill, stroke and stop-color holding a hex value. colorDistance, a red-mean weighted
 * squared RGB distance, drives both the nearest-colour mapping and the clustering. Monochrome mode
 * and CSS-variable mode both keep white literal when the document uses other colours.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/svg/color_utils.h"
#include "base/svg/svg_edit.h"
#include "base/svg/svg_parse.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGEdit {

namespace {

struct Centroid {
    int red;
    int green;
    int blue;
};

double distanceTo(const RGB& color, const Centroid& centroid) {
    return colorDistance(color.red, color.green, color.blue, centroid.red, centroid.green, centroid.blue);
}

// Callers pass a positive weight total; quantizePalette skips empty clusters before calling.
int roundedMean(double sum, double weights) { return static_cast<int>(std::nearbyint(sum / weights)); }

class PaletteWalk {
public:
    // palette_ is held by reference, so the vector must outlive the walk. applyPaletteTransform
    // uses the walker within the statement that builds it.
    PaletteWalk(const std::vector<std::string>& palette, bool monochrome, bool cssVars, bool hasNonWhite)
        : palette_(palette), monochrome_(monochrome), cssVars_(cssVars), hasNonWhite_(hasNonWhite) {}

    void walk(XMLElement element) {
        // Backup groups keep their original colours, matching the inspection that skipped them.
        if (isRetypeBackupGroup(element)) return;
        for (const char* name : {"fill", "stroke", "stop-color"}) {
            auto hex = ColorUtils::normalizeHex(element.attribute(name));
            if (hex) XMLHelpers::setAttribute(element, name, recolour(*hex));
        }
        for (const XMLElement& child : element.childElements()) walk(child);
    }

private:
    const std::vector<std::string>& palette_;
    bool monochrome_;
    bool cssVars_;
    bool hasNonWhite_;
    // Maps each mapped hex to its var() reference, numbered from 1 in the order colours are first
    // met during the walk.
    std::map<std::string, std::string> variables_;

    std::string recolour(const std::string& hex) {
        // Monochrome ignores both the palette and CSS variables. White survives only if the
        // inspection found a non-white colour, so an all-white icon becomes currentColor.
        if (monochrome_) return hex == "#ffffff" && hasNonWhite_ ? hex : "currentColor";
        // With an empty palette colours keep their value, though CSS-variable mode still wraps
        // them.
        std::string mapped = palette_.empty() ? hex : nearestHex(hex, palette_);
        if (!cssVars_) return mapped;
        // The check runs after mapping, so any colour the palette maps to white is also left
        // literal.
        if (mapped == "#ffffff" && hasNonWhite_) return mapped;
        auto found = variables_.find(mapped);
        if (found != variables_.end()) return found->second;
        // The fallback keeps the colour for renderers that do not resolve the variable.
        std::string reference = "var(--brand-color-" + std::to_string(variables_.size() + 1) + ", " + mapped + ")";
        variables_.emplace(mapped, reference);
        return reference;
    }
};

} // namespace

// The result is squared and never rooted, which is enough for comparisons. For example, black
// against white: rmean is 127.5, so the red and blue weights are each about 2.498, giving
// 2.498·65025·2 + 4·65025 ≈ 584971.
double colorDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
    double rmean = (static_cast<double>(r1) + r2) / 2.0;
    double dr = r1 - r2;
    double dg = g1 - g2;
    double db = b1 - b2;
    return (2.0 + rmean / 256.0) * dr * dr + 4.0 * dg * dg + (2.0 + (255.0 - rmean) / 256.0) * db * db;
}

// The palette must hold at least one entry because front() seeds the result. The strict comparison
// keeps the earliest entry on ties, and the entry is returned exactly as written in the palette.
std::string nearestHex(std::string_view hex, const std::vector<std::string>& palette) {
    RGB color = ColorUtils::hexToRGB(hex);
    const std::string* best = &palette.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const std::string& entry : palette) {
        RGB candidate = ColorUtils::hexToRGB(entry);
        double distance =
            colorDistance(color.red, color.green, color.blue, candidate.red, candidate.green, candidate.blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &entry;
        }
    }
    return *best;
}

std::vector<std::string> quantizePalette(const std::vector<SVGColorEntry>& colors, std::int64_t maxColors) {
    // maxColors below 1 is treated as 1. When there are no more colours than k, the input hexes
    // come back unchanged and in order.
    const std::size_t k = static_cast<std::size_t>(std::max<std::int64_t>(maxColors, 1));
    if (colors.empty()) return {};
    if (k >= colors.size()) {
        std::vector<std::string> all;
        for (const auto& entry : colors) all.push_back(entry.hex);
        return all;
    }
    std::vector<RGB> items;
    std::vector<double> weights;
    for (const auto& entry : colors) {
        items.push_back(ColorUtils::hexToRGB(entry.hex));
        // A count of zero or less still weighs 1, so every colour pulls on its cluster.
        weights.push_back(static_cast<double>(std::max<std::int64_t>(entry.count, 1)));
    }

    // Seeding starts from the first colour, which is the most used when inspection order is
    // passed. Each further seed is the colour farthest from its nearest seed, scaled by
    // weight^0.35; for example, weight 10 multiplies the distance by about 2.24.
    std::vector<std::size_t> seeds = {0};
    std::set<std::string> seedHexes = {colors[0].hex};
    while (maxColors >= 2 && seeds.size() < k) {
        std::optional<std::size_t> chosen;
        double bestScore = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Hexes already seeded are skipped. If every remaining colour is skipped, chosen stays
            // empty and seeding ends with fewer than k seeds.
            if (seedHexes.count(colors[i].hex)) continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t seed : seeds) {
                nearest = std::min(nearest, distanceTo(items[i], {items[seed].red, items[seed].green, items[seed].blue}));
            }
            double score = nearest * std::pow(weights[i], 0.35);
            // The !chosen test accepts the first candidate even when its score is 0.
            if (!chosen || score > bestScore) {
                chosen = i;
                bestScore = score;
            }
        }
        if (!chosen) break;
        seeds.push_back(*chosen);
        seedHexes.insert(colors[*chosen].hex);
    }

    std::vector<Centroid> centroids;
    for (std::size_t seed : seeds) centroids.push_back({items[seed].red, items[seed].green, items[seed].blue});
    // Six fixed rounds of assign-then-average with no convergence test. A colour tied between
    // centroids goes to the lowest index.
    for (int round = 0; round < 6; ++round) {
        std::vector<double> sumR(centroids.size()), sumG(centroids.size()), sumB(centroids.size()), sumW(centroids.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::size_t nearest = 0;
            double nearestDistance = std::numeric_limits<double>::infinity();
            for (std::size_t c = 0; c < centroids.size(); ++c) {
                double distance = distanceTo(items[i], centroids[c]);
                if (distance < nearestDistance) {
                    nearestDistance = distance;
                    nearest = c;
                }
            }
            sumR[nearest] += items[i].red * weights[i];
            sumG[nearest] += items[i].green * weights[i];
            sumB[nearest] += items[i].blue * weights[i];
            sumW[nearest] += weights[i];
        }
        for (std::size_t c = 0; c < centroids.size(); ++c) {
            // A centroid that gained no members keeps its previous position.
            if (sumW[c] <= 0) continue;
            centroids[c] = {roundedMean(sumR[c], sumW[c]), roundedMean(sumG[c], sumW[c]), roundedMean(sumB[c], sumW[c])};
        }
    }

    std::vector<std::string> palette;
    for (const Centroid& centroid : centroids) {
        std::string hex = ColorUtils::rgbToHex(centroid.red, centroid.green, centroid.blue);
        // Centroids that round to the same hex collapse into one, so the palette can be shorter
        // than k.
        if (std::find(palette.begin(), palette.end(), hex) == palette.end()) palette.push_back(hex);
    }
    return palette;
}

std::string applyPaletteTransform(std::string_view svg, const std::optional<std::vector<std::string>>& targetPalette,
                                  std::optional<std::int64_t> maxColors, bool monochromeCurrentColor,
                                  bool useCSSVars) {
    // The SVG is parsed here and again below; the inspection's colours feed hasNonWhite and
    // quantization.
    SVGInspectionResult inspection = inspectSVG(svg);
    bool hasNonWhite = std::any_of(inspection.colors.begin(), inspection.colors.end(),
                                   [](const SVGColorEntry& entry) { return entry.hex != "#ffffff"; });

    std::vector<std::string> palette;
    // A non-empty target list wins over maxColors. Entries that fail to normalize are dropped, so
    // an all-invalid list leaves the palette empty and colours unchanged.
    if (targetPalette && !targetPalette->empty()) {
        for (const std::string& entry : *targetPalette) {
            auto hex = ColorUtils::normalizeHex(entry);
            if (hex && std::find(palette.begin(), palette.end(), *hex) == palette.end()) palette.push_back(*hex);
        }
    } else if (maxColors && *maxColors >= 1 && !inspection.colors.empty()) {
        palette = quantizePalette(inspection.colors, *maxColors);
    }

    XMLDocument document = svgparse::parseWithRoot(svg);
    XMLElement root = document.root();
    // The namespace is ensured only when the root is an svg element.
    if (XMLHelpers::localName(root) == "svg") XMLHelpers::ensureSVGNamespace(root);
    PaletteWalk(palette, monochromeCurrentColor, useCSSVars, hasNonWhite).walk(root);
    return root.serialize();
}

} // namespace qv::SVGEdit
