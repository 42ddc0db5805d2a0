/*
 * Converts an SVG document to DXF text. It reads the drawing with text as outlines and chooses
 * units, release and scale from the options. Each shape's layer id is mapped to a unique DXF layer
 * through LayerNames, and each of its drawn subpaths becomes a spline or a polyline through
 * EntityBuilder. Coordinates are scaled and y is flipped so that up is positive. dxf_write
 * produces the text, its DxfWriteError comes back as a FabricationError, and R12 output then gets
 * its units inserted into the header.
 */
#include "vec/fabrication/dxf_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/dxf_document.h"
#include "vec/fabrication/fabrication_document.h"
#include "base/strings/strings.h"

namespace qv::fabrication {
namespace {

// Older cutters and CAD tools cut layer names beyond 31 bytes.
constexpr std::size_t kMaxLayerName = 31;
// Every drawing has this layer, coloured 7.
constexpr std::string_view kDefaultLayer = "0";
// A subpath ending this close to its start (document units) is closed.
constexpr double kClosingDistance = 0.01;
// Flattening keeps the polyline within 0.1 drawing units of the curve, within these bounds in
// document units: finer is wasted on cutters, coarser shows.
constexpr double kDrawingTolerance = 0.1;
// The flattening tolerance is 0.1 / scale, clamped to these bounds. Millimetres (scale ≈ 0.2646)
// give ≈ 0.378, which is inside them; inches (scale 1/96) give 9.6, which clamps to 0.75.
constexpr double kMinTolerance = 0.02;
constexpr double kMaxTolerance = 0.75;

struct IndexedColor {
    int index;
    RGB rgb;
};

// The colours cutters and laser software tell apart; black has no index of its own.
constexpr std::array<IndexedColor, 13> kColorIndex{{
    {1, {255, 0, 0}}, {2, {255, 255, 0}}, {3, {0, 255, 0}}, {4, {0, 255, 255}}, {5, {0, 0, 255}},
    {6, {255, 0, 255}}, {7, {255, 255, 255}}, {8, {128, 128, 128}}, {30, {255, 127, 0}},
    {40, {255, 191, 0}}, {94, {40, 140, 80}}, {150, {10, 132, 255}}, {250, {40, 40, 40}},
}};

// The factors make one document unit 1/96 inch.
struct Units {
    double factor;  // drawing units per document unit
    int insunits;
    int measurement;
};

Units resolve_units(const std::string& units) {
    const std::string u = strings::toLower(strings::trimAsciiSpace(units));
    // Only the inch spellings select inches (INSUNITS 1, imperial); anything else, empty included,
    // gives millimetres.
    if (u == "in" || u == "inch" || u == "inches") return {1.0 / 96.0, 1, 0};
    return {25.4 / 96.0, 4, 1};
}

DxfRelease resolve_release(const std::string& version) {
    const std::string v = strings::toUpper(strings::trimAsciiSpace(version));
    // R12 is chosen by name or by its version code, in any case; any other value gives R2000.
    return v == "R12" || v == "AC1009" ? DxfRelease::r12 : DxfRelease::r2000;
}

int shape_color_index(const FabShape& shape) {
    // The fill colour wins over the stroke, and a shape with neither counts as black.
    if (shape.fill) return dxf_color_index(shape.fill->color);
    if (shape.stroke) return dxf_color_index(shape.stroke->color);
    return dxf_color_index({0, 0, 0});
}

// One layer name per layer id: an id whose reduced name another id already took gets the
// first free "_2", "_3", ... suffix, so two groups never share a layer and its colour.
class LayerNames {
  public:
    // The name of the id's layer, and whether the layer is new.
    std::pair<std::string, bool> name_for(const std::string& layer_id) {
        // An id seen before keeps the name it got first and is never new again.
        if (const auto found = by_id_.find(layer_id); found != by_id_.end()) return {found->second, false};
        const std::string base = dxf_layer_name(layer_id);
        // ids without a usable character all belong on the drawing's default layer
        if (base == kDefaultLayer) return {base, false};
        std::string name = base;
        // For example, if "a" is taken, the next id reducing to "a" gets "a_2", and the one after
        // that "a_3".
        for (int n = 2; taken_.count(name) != 0; ++n) {
            const std::string suffix = "_" + std::to_string(n);
            // The base is cut so the name stays within 31 bytes: a 31-byte base with "_2" keeps
            // its first 29 bytes.
            name = base.substr(0, kMaxLayerName - suffix.size()) + suffix;
        }
        taken_.insert(name);
        by_id_.emplace(layer_id, name);
        return {name, true};
    }

  private:
    std::map<std::string, std::string> by_id_;
    std::set<std::string> taken_;
};

// closed is set by a Close or by an end within kClosingDistance of the start; draws means the
// subpath has an element other than Move and Close.
struct Subpath {
    FabPath elements;  // begins with its Move
    bool closed = false;
    bool has_curves = false;
    bool draws = false;
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<Subpath> split_subpaths(const FabPath& path) {
    std::vector<Subpath> subpaths;
    for (const auto& element : path) {
        // Elements before the first Move form a subpath of their own, with no Move at its front.
        if (std::holds_alternative<Move>(element) || subpaths.empty()) subpaths.emplace_back();
        Subpath& s = subpaths.back();
        s.elements.push_back(element);
        if (std::holds_alternative<Close>(element)) s.closed = true;
        else if (!std::holds_alternative<Move>(element)) s.draws = true;
        if (std::holds_alternative<Quad>(element) || std::holds_alternative<Cubic>(element)) s.has_curves = true;
    }
    for (auto& s : subpaths) {
        // Only an open subpath that draws and begins with a Move is tested for closing by
        // distance.
        if (s.closed || !s.draws) continue;
        const auto* move = std::get_if<Move>(&s.elements.front());
        const auto end = element_end(s.elements.back());
        if (move && end && distance(*end, move->p) <= kClosingDistance) s.closed = true;
    }
    // Subpaths made only of Move or Close elements produce no entity.
    std::erase_if(subpaths, [](const Subpath& s) { return !s.draws; });
    return subpaths;
}

class EntityBuilder {
  public:
    EntityBuilder(double scale, double height, double tolerance, DxfRelease release)
        : scale_(scale), height_(height), tolerance_(tolerance), release_(release) {}

    // Scales and flips y about the canvas height: with height 100 and scale 0.5, (10, 20) maps to
    // (5, 40).
    DxfPoint map(Point p) const { return {p.x * scale_, (height_ - p.y) * scale_, 0}; }

    std::optional<DxfSpline> spline(const Subpath& subpath) const {
        const Point start = std::get<Move>(subpath.elements.front()).p;
        Point current = start;
        std::vector<Cubic> segments;
        const auto straight = [&](Point to) {
            // A straight piece becomes a cubic with its control points at the thirds, so the whole
            // spline stays degree 3.
            segments.push_back({lerp(current, to, 1.0 / 3.0), lerp(current, to, 2.0 / 3.0), to});
            current = to;
        };
        for (const auto& element : subpath.elements) {
            if (const auto* l = std::get_if<Line>(&element)) {
                straight(l->p);
            } else if (const auto* q = std::get_if<Quad>(&element)) {
                // Exact degree elevation of a quad: each cubic control point lies two thirds of
                // the way from an endpoint toward the quad's control point.
                segments.push_back({lerp(current, q->c, 2.0 / 3.0), lerp(q->p, q->c, 2.0 / 3.0), q->p});
                current = q->p;
            } else if (const auto* c = std::get_if<Cubic>(&element)) {
                segments.push_back(*c);
                current = c->p;
            } else if (std::holds_alternative<Close>(element) && distance(current, start) > kJoinDistance) {
                straight(start);
            }
        }
        // A subpath closed by distance gets the same closing segment when the gap is above
        // kJoinDistance.
        if (subpath.closed && distance(current, start) > kJoinDistance) straight(start);
        if (segments.empty()) return std::nullopt;

        DxfSpline spline;
        spline.closed = subpath.closed;
        // The start followed by three points per segment, 3n + 1 control points in all.
        spline.control_points.push_back(map(start));
        for (const auto& s : segments) {
            spline.control_points.push_back(map(s.c1));
            spline.control_points.push_back(map(s.c2));
            spline.control_points.push_back(map(s.p));
        }
        // clamped: each inner segment boundary is a triple knot, so the segments join as given
        const int n = static_cast<int>(segments.size());
        // 4 + 3(n - 1) + 4 = 3n + 5 knots, which is the control-point count plus degree plus one;
        // for n = 2 the knots are 0 0 0 0 1 1 1 2 2 2 2.
        spline.knots.assign(4, 0.0);
        for (int j = 1; j < n; ++j) spline.knots.insert(spline.knots.end(), 3, static_cast<double>(j));
        spline.knots.insert(spline.knots.end(), 4, static_cast<double>(n));
        return spline;
    }

    // Nothing when the subpath leaves too few distinct points.
    std::optional<std::pair<std::vector<DxfPoint>, bool>> polyline(const Subpath& subpath) const {
        std::vector<Point> points;
        // Close elements are skipped, and points within kDuplicateDistance of the previous one are
        // merged.
        for (const auto& element : flatten_curves(subpath.elements, tolerance_)) {
            const auto end = element_end(element);
            if (!end || std::holds_alternative<Close>(element)) continue;
            if (points.empty() || distance(points.back(), *end) > kDuplicateDistance) points.push_back(*end);
        }
        bool closed = subpath.closed;
        if (closed && points.size() >= 3) {
            // The closed flag draws the edge back to the first point, so a last point that repeats
            // it is dropped.
            if (distance(points.back(), points.front()) <= kRepeatedStartDistance) points.pop_back();
        } else if (!(closed && points.size() == 2) && !(!closed && points.size() >= 2)) {
            return std::nullopt;
        }
        std::vector<DxfPoint> vertices;
        vertices.reserve(points.size());
        for (const auto& p : points) vertices.push_back(map(p));
        return std::pair{std::move(vertices), closed};
    }

    using Geometry = decltype(DxfEntity::geometry);

    std::optional<Geometry> geometry(const Subpath& subpath, bool splines) const {
        // A spline is built only for subpaths that have curves; straight subpaths always become
        // polylines, and a failed spline gives nothing at all rather than a polyline.
        if (splines && subpath.has_curves) {
            if (auto s = spline(subpath)) return Geometry{std::move(*s)};
            return std::nullopt;
        }
        auto line = polyline(subpath);
        if (!line) return std::nullopt;
        // R12 gets POLYLINE geometry; R2000 gets LWPOLYLINE.
        if (release_ == DxfRelease::r12) return Geometry{DxfPolyline{std::move(line->first), line->second}};
        return Geometry{DxfLwPolyline{std::move(line->first), line->second}};
    }

  private:
    static Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    // below these, in document units, two points count as one
    static constexpr double kJoinDistance = 0.0001;
    static constexpr double kDuplicateDistance = 0.000001;
    static constexpr double kRepeatedStartDistance = 0.001;

    double scale_, height_, tolerance_;
    DxfRelease release_;
};

// Makes sure an R12 header names its units: inserts $INSUNITS and $MEASUREMENT, whichever
// is missing, just before the header's ENDSEC.
std::string patch_r12_header(std::string text, const Units& units) {
    // The line ending is taken from the text, so the insertion matches whatever the writer used.
    const std::string nl = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::size_t header = text.find("HEADER");
    if (header == std::string::npos) return text;
    // Looks for the first group-code-0 line reading ENDSEC after HEADER, which closes the header.
    const std::size_t end = text.find(nl + "  0" + nl + "ENDSEC", header);
    if (end == std::string::npos) return text;
    const std::string_view before(text.data(), end);
    const auto pair = [&](const char* name, int value) {
        char field[8];
        // The value is right-aligned in six characters, so 4 is written as "     4".
        std::snprintf(field, sizeof field, "%6d", value);
        return nl + "  9" + nl + name + nl + " 70" + nl + field;
    };
    std::string insertion;
    if (before.find("$INSUNITS") == std::string_view::npos) insertion += pair("$INSUNITS", units.insunits);
    if (before.find("$MEASUREMENT") == std::string_view::npos) insertion += pair("$MEASUREMENT", units.measurement);
    // The pairs are inserted before the line break ahead of "  0", so they land just before
    // ENDSEC. dxf_write never writes these two for R12, so both are added.
    text.insert(end, insertion);
    return text;
}

void add_layers(const ShapeList& shapes, LayerNames& names, std::vector<std::string>& shape_layers,
                DxfDrawing& drawing) {
    // shape_layers ends up parallel to shapes; a new layer takes its colour from the first shape
    // with that id.
    shape_layers.reserve(shapes.size());
    for (const auto& shape : shapes) {
        auto [name, is_new] = names.name_for(shape.layer_id);
        if (is_new) drawing.layers.push_back({name, shape_color_index(shape)});
        shape_layers.push_back(std::move(name));
    }
}

}  // namespace

// The nearest entry by squared RGB distance, with ties going to the earlier entry. Black (0,0,0)
// is 4800 from index 250's (40,40,40) but 49152 from index 8's grey, so it maps to 250.
int dxf_color_index(RGB color) {
    int best = kColorIndex.front().index;
    long best_distance = -1;
    for (const auto& entry : kColorIndex) {
        // The channels are widened to long before they are squared.
        const long dr = color.r - entry.rgb.r, dg = color.g - entry.rgb.g, db = color.b - entry.rgb.b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = entry.index;
        }
    }
    return best;
}

std::string dxf_layer_name(std::string_view layer_id) {
    std::string name;
    bool in_run = false;
    for (const char c : layer_id) {
        // Letters, digits, '-' and '_' are kept, and each run of other characters becomes one '_':
        // "my layer!!" becomes "my_layer_".
        const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
        if (kept) name.push_back(c);
        else if (!in_run) name.push_back('_');
        in_run = !kept;
        // The name stops growing at 31 bytes.
        if (name.size() >= kMaxLayerName) break;
    }
    // An id that reduces to nothing, such as an empty one, lands on the default layer "0".
    return name.empty() ? std::string(kDefaultLayer) : name;
}

std::string export_dxf(std::string_view svg_text, const DXFExportOptions& options) {
    const ReadDocument document = read_tree_or_fail(svg_text, true);
    const CanvasSize canvas = canvas_size(document.tree);
    const ShapeList shapes = svg_collect_tree_shapes(document);

    const Units units = resolve_units(options.units);
    const DxfRelease release = resolve_release(options.version);
    const bool custom_width = options.physical_width && *options.physical_width > 0 && std::isfinite(*options.physical_width);
    // A positive, finite physical width sets the scale directly, as drawing units per document
    // unit: a canvas 200 wide with a physical width of 100 gives 0.5, and the unit factor is not
    // applied.
    const double scale = custom_width ? *options.physical_width / canvas.width : units.factor;

    DxfDrawing drawing;
    drawing.release = release;
    drawing.insunits = units.insunits;
    drawing.measurement = units.measurement;
    // The extents start at the origin (extmin keeps its default) and span the scaled canvas.
    drawing.extmax = {canvas.width * scale, canvas.height * scale, 0};

    LayerNames names;
    std::vector<std::string> shape_layers;
    add_layers(shapes, names, shape_layers, drawing);

    const double tolerance = std::clamp(kDrawingTolerance / scale, kMinTolerance, kMaxTolerance);
    // Splines exist only in R2000; R12 always gets polylines.
    const bool splines = options.use_splines && release == DxfRelease::r2000;
    const EntityBuilder builder(scale, canvas.height, tolerance, release);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const int color = shape_color_index(shapes[i]);
        for (const auto& subpath : split_subpaths(shapes[i].path))
            if (auto geometry = builder.geometry(subpath, splines))
                drawing.entities.push_back({shape_layers[i], color, std::move(*geometry)});
    }

    std::string bytes;
    try {
        bytes = dxf_write(drawing);
    } catch (const DxfWriteError& error) {
        // The DXF writer's message is kept after a "DXF save failed: " prefix.
        throw FabricationError(std::string("DXF save failed: ") + error.what());
    }
    // the writer emits ASCII only, so the text needs no UTF-8 check before the patch
    return release == DxfRelease::r12 ? patch_r12_header(std::move(bytes), units) : bytes;
}

}  // namespace qv::fabrication
