/*
 * Cuts a subject out of its backdrop in four passes. Each pixel is converted to Lab once, and the
 * border ring decides the backdrop: transparency, or its most crowded colour bin. A breadth-first
 * flood from the border then marks reachable backdrop-like pixels, and small leftover islands are
 * merged into the background. The result copies the image, zeroes the alpha of the background and
 * halves the alpha of subject pixels touching it.
 */
#include "app/services/subject_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

#include "vec/fabrication/colour_science.h"

namespace qv::app::SubjectMask {
namespace {

// Below this alpha a pixel is transparent: the backdrop of a picture that already has one.
constexpr std::uint8_t kTransparentAlpha = 16;
// Lab bins of this width group the border's colours to find the dominant one.
constexpr double kBinWidth = 6;
// A floor for the speck size: at 100 × 100 the share gives 10,000 × 0.0005 = 5, so 16 applies; at
// 1000 × 1000 the share gives 500.
constexpr std::int64_t kMinimumIslandPixels = 16;

struct LabPixel {
    float l = 0, a = 0, b = 0;
};

// CIE76 difference, the Euclidean distance in Lab: (50, 0, 0) against (53, 4, 0) gives sqrt(9 +
// 16) = 5.
double distance(const LabPixel& first, const LabPixel& second) {
    const double dl = first.l - second.l, da = first.a - second.a, db = first.b - second.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

// Holds a reference to the image, so the image must outlive it. Lab values are computed once per
// pixel here, and the binning, flood and edge passes reuse them.
class Picture {
  public:
    explicit Picture(const RGBAImage& image) : image_(image), lab_(image.pixels.size() / 4) {
        for (std::size_t i = 0; i < lab_.size(); ++i) {
            const std::uint8_t* p = &image.pixels[i * 4];
            const fabrication::Lab lab = fabrication::srgb_to_lab({p[0], p[1], p[2]});
            lab_[i] = {float(lab.l), float(lab.a), float(lab.b)};
        }
    }
    std::int64_t width() const { return image_.width; }
    std::int64_t height() const { return image_.height; }
    std::size_t size() const { return lab_.size(); }
    bool transparent(std::size_t i) const { return image_.pixels[i * 4 + 3] < kTransparentAlpha; }
    const LabPixel& lab(std::size_t i) const { return lab_[i]; }

    // Row-major indices of the outer ring: the whole top and bottom rows, then the first and last
    // pixel of each inner row. For 4 × 3 that gives 8 + 2 = 10 indices.
    std::vector<std::size_t> border() const {
        std::vector<std::size_t> ring;
        const auto w = std::size_t(width()), h = std::size_t(height());
        for (std::size_t x = 0; x < w; ++x) ring.insert(ring.end(), {x, (h - 1) * w + x});
        for (std::size_t y = 1; y + 1 < h; ++y) ring.insert(ring.end(), {y * w, y * w + w - 1});
        return ring;
    }

    // Edge-adjacent neighbours only, at most four and no diagonals; any region growing through
    // this is 4-connected.
    template <class Visit>
    void forNeighbours(std::size_t i, Visit visit) const {
        const auto w = std::size_t(width()), h = std::size_t(height());
        const std::size_t x = i % w, y = i / w;
        if (x > 0) visit(i - 1);
        if (x + 1 < w) visit(i + 1);
        if (y > 0) visit(i - w);
        if (y + 1 < h) visit(i + w);
    }

  private:
    const RGBAImage& image_;
    std::vector<LabPixel> lab_;
};

// What the backdrop is: transparency, or one colour.
struct Backdrop {
    bool transparent = false;
    LabPixel colour;
};

// The border's dominant colour (the mean of its most crowded Lab bin), if enough of the border
// lies near it.
std::optional<Backdrop> findBackdrop(const Picture& picture, const Settings& settings) {
    const std::vector<std::size_t> border = picture.border();
    const auto share = [&](std::size_t count) { return double(count) / double(border.size()); };
    const std::size_t transparentCount = std::size_t(
        std::count_if(border.begin(), border.end(), [&](std::size_t i) { return picture.transparent(i); }));
    // Transparency is tested first: when enough of the border is transparent, no colour is chosen.
    if (share(transparentCount) >= settings.dominantBorderShare)
        return Backdrop{true, {}};

    // Groups opaque border colours by Lab cell, with floor keeping negative a and b in their own
    // cells. For example, L 52.3, a −4.1, b 7 falls in cell (8, −1, 1).
    std::map<std::tuple<int, int, int>, std::vector<std::size_t>> bins;
    for (const std::size_t i : border) {
        if (picture.transparent(i))
            continue;
        const LabPixel& c = picture.lab(i);
        bins[{int(std::floor(c.l / kBinWidth)), int(std::floor(c.a / kBinWidth)), int(std::floor(c.b / kBinWidth))}]
            .push_back(i);
    }
    if (bins.empty())
        return std::nullopt;
    // On a tie, max_element keeps the first largest bin, which is the lowest (L, a, b) cell in map
    // order.
    const auto& crowded =
        std::max_element(bins.begin(), bins.end(), [](const auto& x, const auto& y) { return x.second.size() < y.second.size(); })
            ->second;
    LabPixel mean;
    for (const std::size_t i : crowded) {
        mean.l += picture.lab(i).l / float(crowded.size());
        mean.a += picture.lab(i).a / float(crowded.size());
        mean.b += picture.lab(i).b / float(crowded.size());
    }
    const Backdrop backdrop{false, mean};
    // The bin only seeds the colour. The share is rechecked against the mean with the full
    // tolerance, with transparent pixels counted as backdrop, so a border spread over neighbouring
    // cells can still qualify.
    const std::size_t near = std::size_t(std::count_if(border.begin(), border.end(), [&](std::size_t i) {
        return picture.transparent(i) || distance(picture.lab(i), mean) < settings.backdropTolerance;
    }));
    if (share(near) < settings.dominantBorderShare)
        return std::nullopt;
    return backdrop;
}

// Every backdrop-coloured pixel the border reaches through backdrop-coloured pixels.
std::vector<bool> floodBackground(const Picture& picture, const Backdrop& backdrop, const Settings& settings) {
    // A transparent pixel counts as backdrop even when the backdrop is a colour.
    const auto isBackdrop = [&](std::size_t i) {
        return picture.transparent(i) ||
               (!backdrop.transparent && distance(picture.lab(i), backdrop.colour) < settings.backdropTolerance);
    };
    std::vector<bool> background(picture.size(), false);
    std::deque<std::size_t> queue;
    // Every backdrop-like border pixel seeds the flood. Backdrop-coloured pixels enclosed by the
    // subject are never reached and stay subject.
    for (const std::size_t i : picture.border()) {
        if (!background[i] && isBackdrop(i)) {
            background[i] = true;
            queue.push_back(i);
        }
    }
    while (!queue.empty()) {
        const std::size_t i = queue.front();
        queue.pop_front();
        picture.forNeighbours(i, [&](std::size_t next) {
            if (!background[next] && isBackdrop(next)) {
                background[next] = true;
                queue.push_back(next);
            }
        });
    }
    return background;
}

// Subject islands too small to be part of the subject join the background.
void dropSpecks(const Picture& picture, std::vector<bool>& background, const Settings& settings) {
    const std::int64_t minimum =
        std::max(kMinimumIslandPixels, std::int64_t(settings.minimumIslandShare * double(picture.size())));
    // Starting seen from background means only subject pixels start or join an island.
    std::vector<bool> seen(background);
    std::vector<std::size_t> island;
    for (std::size_t start = 0; start < picture.size(); ++start) {
        if (seen[start])
            continue;
        island.clear();
        island.push_back(start);
        seen[start] = true;
        // The island vector doubles as the breadth-first queue, with k walking it as it grows.
        for (std::size_t k = 0; k < island.size(); ++k) {
            picture.forNeighbours(island[k], [&](std::size_t next) {
                if (!seen[next]) {
                    seen[next] = true;
                    island.push_back(next);
                }
            });
        }
        if (std::int64_t(island.size()) < minimum)
            for (const std::size_t i : island) background[i] = true;
    }
}

}  // namespace

std::optional<RGBAImage> isolate(const RGBAImage& image, const Settings& settings) {
    // Below 3 × 3, every pixel lies on the border.
    if (image.width < 3 || image.height < 3)
        return std::nullopt;
    const Picture picture(image);
    const std::optional<Backdrop> backdrop = findBackdrop(picture, settings);
    if (!backdrop)
        return std::nullopt;
    std::vector<bool> background = floodBackground(picture, *backdrop, settings);
    dropSpecks(picture, background, settings);

    const auto subject = std::size_t(std::count(background.begin(), background.end(), false));
    // At 100 × 100 with the default 0.98, 9,800 or more subject pixels give no result.
    if (subject == 0 || double(subject) >= settings.maximumSubjectShare * double(picture.size()))
        return std::nullopt;

    RGBAImage isolated = image;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        std::uint8_t& alpha = isolated.pixels[i * 4 + 3];
        if (background[i]) {
            alpha = 0;
            continue;
        }
        // Any subject pixel with a background pixel on one of its four sides keeps half its own
        // alpha, so 255 becomes 127.
        bool edge = false;
        picture.forNeighbours(i, [&](std::size_t next) { edge = edge || background[next]; });
        if (edge)
            alpha = std::uint8_t(alpha / 2);
    }
    return isolated;
}

}  // namespace qv::app::SubjectMask
