/*
 * Tests SVG text output: the number formatter, the number and point-list joiners, and SvgWriter's
 * choice of path commands and grouping. The expected strings show how the writer's three
 * constructor values act. The first is the decimal count. The second allows relative commands. The
 * third allows H, V and S shorthands and g elements for runs of equal fill. path_data strips the
 * element wrapper so most tests compare bare d strings byte for byte.
 */
#include <gtest/gtest.h>

#include "tracer/svg.h"

namespace qv::tracer {
namespace {

// The XML declaration and generator comment that every written document starts with; tests prepend
// it to the expected output.
const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Generator: Clustrum Facetor 1.0.0 -->\n";

// The first point becomes a move, the rest become lines, and a close ends the subpath.
SubPath polygon(std::initializer_list<PointF64> pts) {
    SubPath s;
    bool first = true;
    for (PointF64 p : pts) {
        s.cmds.push_back(first ? PathCmd::move_to(p) : PathCmd::line_to(p));
        first = false;
    }
    s.cmds.push_back(PathCmd::close());
    return s;
}

// The fill defaults to opaque black.
Shape shape_of(std::vector<SubPath> subs, Color color = {0, 0, 0, 255}) {
    Shape s;
    s.paths.subpaths = std::move(subs);
    s.color = color;
    return s;
}

// Writes the shape with no fill attribute and keeps only the d value. It cuts the 9-character
// prefix and the four closing characters, as in <path d="..."/> plus newline.
std::string path_data(const SvgWriter& w, const Shape& shape) {
    std::string out;
    w.write_path_data(shape, false, out);
    const std::string prefix = "<path d=\"";
    // An empty result is returned as is, since the cut needs at least the wrapper's length.
    if (out.empty())
        return out;
    return out.substr(prefix.size(), out.size() - prefix.size() - 4);
}

// One formatter case: a value, an optional decimal count and the exact expected text. With no
// count, the shortest text that reads back as the same double is expected, as 0.1 + 0.2 shows.
struct NumberCase {
    double value;
    std::optional<uint32_t> precision;
    const char* text;
};

TEST(SvgNumber, FormsMatchTheWriterRules) {
    // The cases show the rules. There is no leading zero before the point and no trailing zeros or
    // point. Negative zero and values that round to zero print "0". No exponent appears even at
    // 1e21. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const NumberCase cases[] = {
        {0.5, 2, ".5"},
        {-0.25, 2, "-.25"},
        {3.0, 2, "3"},
        {12.345, 2, "12.35"},
        {100, 2, "100"},
        {-0.004, 2, "0"},
        {0.004, 2, "0"},
        {1e-7, std::nullopt, ".0000001"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {-0.5, std::nullopt, "-.5"},
        {0.0, std::nullopt, "0"},
        {-0.0, 3, "0"},
        {1e21, std::nullopt, "1000000000000000000000"},
        {0.1 + 0.2, std::nullopt, ".30000000000000004"},
        {7, 0, "7"},
        {-12.5, 1, "-12.5"},
        // Written from their count of units: a half rounds away from zero first, nine decimals
        // keep their leading zeros, and the largest counts still read exactly.
        {0.125, 2, ".13"},
        {-0.0000000049, 9, "-.000000005"},
        {-7.00000000049, 9, "-7"},
        {22517998136852.47, 2, "22517998136852.47"},
        {1e17, 2, "100000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_svg_number(c.value, c.precision), c.text)
            << c.value << " precision " << (c.precision ? int(*c.precision) : -1);
}

TEST(SvgNumber, JoinDropsCommaBeforeMinus) {
    // A comma separates numbers except before a minus sign, which already delimits them: "3" and
    // "-.5" join as "3-.5".
    EXPECT_EQ(join_numbers({"1", "-2", "3", "-.5"}), "1-2,3-.5");
    const PointF64 pts[] = {{1, 1}, {4, 6}};
    // Each point is taken relative to the origin (2, 3), not chained: (1,1) gives -1,-2 and (4,6)
    // gives 2,3.
    EXPECT_EQ(format_relative_point_list(pts, {2, 3}, 2), "-1-2,2,3");
    EXPECT_EQ(format_point_list(pts, 2), "1,1,4,6");
}

TEST(SvgWriter, EmptyDocumentIsHeaderAndRootOnly) {
    VectorDocument doc;
    doc.width = 640;
    doc.height = 480;
    // With no shapes the writer emits only the header and the root element. Width and height come
    // from the document, and no viewBox is written.
    EXPECT_EQ((SvgWriter{2, true, false}.write(doc)),
              kHeader +
                  "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\">\n"
                  "</svg>\n");
}

TEST(SvgWriter, PicksShortestCommandFirstCollectedOnTies) {
    const SvgWriter w{2, true, false};
    Shape sq = shape_of({polygon({{3, 4}, {13, 4}, {13, 14}, {3, 14}}), polygon({{5, 6}, {3.5, 4}}),
                         polygon({{15, 16}, {13.5, 14}})});
    // Each command takes the shorter of its absolute and relative forms, and ties stay absolute.
    // L13,4 and l10,0 are both 5 characters, so L is kept. l0,10 beats L13,14. After the second
    // close the current point is (5,6), so M15,16 ties with m10,10. l-1.5-2 beats L13.5,14.
    EXPECT_EQ(path_data(w, sq), "M3,4L13,4l0,10L3,14ZM5,6L3.5,4ZM15,16l-1.5-2Z");

    // A later move becomes relative only when strictly shorter.
    Shape far = shape_of({polygon({{100, 100}, {101, 100}}), polygon({{101.5, 100.5}, {102, 100}})});
    EXPECT_EQ(path_data(w, far), "M100,100l1,0Zm1.5,.5l.5-.5Z");

    // Without relative commands everything is absolute.
    EXPECT_EQ(path_data(SvgWriter{2, false, false}, far), "M100,100L101,100ZM101.5,100.5L102,100Z");
}

TEST(SvgWriter, CubicsAndShorthandReflection) {
    SubPath s;
    s.cmds = {PathCmd::move_to({110, 110}), PathCmd::cubic_to({120, 100}, {130, 100}, {140, 110}),
              PathCmd::cubic_to({150, 120}, {160, 120}, {170, 110}), PathCmd::close()};
    const Shape shape = shape_of({s});
    // Relative cubics take all three points from the current point (110,110), so control (120,100)
    // is written 10-10.
    EXPECT_EQ(path_data(SvgWriter{2, true, false}, shape), "M110,110c10-10,20-10,30,0c10,10,20,10,30,0Z");
    // The second cubic's first control (150,120) reflects (130,100) about (140,110): 2*140-130 =
    // 150 and 2*110-100 = 120. It is therefore written as s with only the second control and the
    // end.
    EXPECT_EQ(path_data(SvgWriter{2, true, true}, shape), "M110,110c10-10,20-10,30,0s20,10,30,0Z");
    EXPECT_EQ(path_data(SvgWriter{2, false, true}, shape),
              "M110,110C120,100,130,100,140,110S160,120,170,110Z");
}

TEST(SvgWriter, ShorthandsOnlyWhenEnabled) {
    const Shape sq = shape_of({polygon({{0, 0}, {250, 0}, {250, 250}, {0, 250}})});
    // Axis-aligned lines become H and V. H250 ties with h250 and stays absolute, while H0 beats
    // h-250.
    EXPECT_EQ(path_data(SvgWriter{2, true, true}, sq), "M0,0H250V250H0Z");
    const std::string plain = path_data(SvgWriter{2, true, false}, sq);
    EXPECT_EQ(plain, "M0,0L250,0l0,250L0,250Z");
    for (char c : std::string("HhVvSs")) EXPECT_EQ(plain.find(c), std::string::npos);
}

TEST(SvgWriter, GroupsRunsOfEqualFillWithShorthands) {
    VectorDocument doc;
    doc.width = doc.height = 4;
    doc.shapes.push_back(shape_of({polygon({{0, 0}, {1, 0}, {1, 1}})}, {10, 20, 30, 255}));
    doc.shapes.push_back(shape_of({SubPath{}}, {10, 20, 30, 128}));  // draws nothing, still in the run
    doc.shapes.push_back(shape_of({polygon({{2, 2}, {3, 2}, {3, 3}})}, {1, 2, 3, 255}));
    const std::string root =
        kHeader + "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">\n";
    // With shorthands, consecutive shapes of equal RGB share one g carrying the fill; alpha 128
    // against 255 does not split the run. The empty shape writes no path. A lone colour keeps its
    // own fill attribute.
    EXPECT_EQ((SvgWriter{2, true, true}.write(doc)), root +
                                                         "<g fill=\"#0A141E\">\n"
                                                         "<path d=\"M0,0H1V1Z\"/>\n"
                                                         "</g>\n"
                                                         "<path d=\"M2,2H3V3Z\" fill=\"#010203\"/>\n"
                                                         "</svg>\n");
    // Without shorthands no g is made and each path carries its own fill.
    EXPECT_EQ((SvgWriter{2, true, false}.write(doc)), root +
                                                          "<path d=\"M0,0L1,0L1,1Z\" fill=\"#0A141E\"/>\n"
                                                          "<path d=\"M2,2L3,2L3,3Z\" fill=\"#010203\"/>\n"
                                                          "</svg>\n");
}

}  // namespace
}  // namespace qv::tracer
