/*
 * Tests the colour fitting: sRGB to Oklab conversion is checked against reference values, and
 * FixedPalette is checked as it snaps each layer's colour to a palette entry. Segmentations are
 * built from colours alone, so only the colours are fitted.
 */
#include <gtest/gtest.h>

#include "tracer/colorfit/oklab.h"
#include "tracer/colorfit/palette.h"

namespace qv::tracer {
namespace {

TEST(Oklab, MatchesPublishedReferenceValues) {
    struct Case {
        uint8_t r, g, b;
        double L, a, bb;
    };
    // White and black pin the ends of the L axis; pure red and pure blue test the signed a and b
    // axes, each within 1e-4.
    const Case cases[] = {{255, 255, 255, 1.0, 0.0, 0.0},
                          {0, 0, 0, 0.0, 0.0, 0.0},
                          {255, 0, 0, 0.627955, 0.224863, 0.125846},
                          {0, 0, 255, 0.452014, -0.032457, -0.311528}};
    for (const auto& c : cases) {
        const Oklab lab = srgb_to_oklab(c.r, c.g, c.b);
        EXPECT_NEAR(lab.L, c.L, 1e-4);
        EXPECT_NEAR(lab.a, c.a, 1e-4);
        EXPECT_NEAR(lab.b, c.bb, 1e-4);
    }
}

// Masks are left empty because palette fitting here reads and writes only the layer colours.
Segmentation layers_coloured(std::initializer_list<Color> colors) {
    Segmentation seg;
    for (Color c : colors) seg.layers.push_back(Layer{RegionMask{}, c});
    return seg;
}

TEST(FixedPalette, SnapsToNearestAndTakesPaletteAlpha) {
    Segmentation seg = layers_coloured({{200, 30, 40, 255}, {10, 10, 200, 255}});
    // The blue layer's own alpha 255 is replaced by the entry's 128, so the whole palette colour
    // is copied, alpha included.
    FixedPalette({{255, 0, 0, 255}, {0, 0, 255, 128}}).fit(seg);
    EXPECT_EQ(seg.layers[0].color, (Color{255, 0, 0, 255}));
    EXPECT_EQ(seg.layers[1].color, (Color{0, 0, 255, 128}));

    // Equally near palette colours: the first wins.
    Segmentation tie = layers_coloured({{9, 9, 9, 255}});
    // Both entries share RGB {1, 1, 1}, so only the alpha 255 shows that the first one was taken.
    FixedPalette({{1, 1, 1, 255}, {1, 1, 1, 7}}).fit(tie);
    EXPECT_EQ(tie.layers[0].color.a, 255);

    Segmentation untouched = layers_coloured({{9, 9, 9, 200}});
    // With an empty palette there is nothing to snap to, and the colour stays as it was, alpha
    // included.
    FixedPalette({}).fit(untouched);
    EXPECT_EQ(untouched.layers[0].color, (Color{9, 9, 9, 200}));
}

}  // namespace
}  // namespace qv::tracer
