/*
 * Computes EditabilityMetrics for an SVG by reading it three ways. The raw XML gives the drawable
 * kinds and the named groups, the fabrication audit gives the text, raster and open-path counts,
 * and the normalised tree (text left out) gives the shapes and their segments. The cut-ready test
 * and the score are filled in last because both read the counts set before them. A failed parse
 * surfaces as the FabricationError thrown by the read helpers.
 */
#include "vec/fabrication/editability.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json/record_codec.h"
#include "vec/fabrication/audit.h"
#include "vec/fabrication/cut_ready.h"
#include "vec/fabrication/fabrication_document.h"

namespace qv::fabrication {
namespace {

// Rounds to five decimals so ratios and scores serialise stably; NaN and infinities pass through
// unchanged. Example: 0.123456 becomes 12345.6, rounds to 12346, giving 0.12346.
double round5(double value) {
    if (!std::isfinite(value)) return value;
    return std::round(value * 100000.0) / 100000.0;
}

struct SegmentCounts {
    uint64_t anchors = 0;
    uint64_t curves = 0;
    uint64_t lines = 0;
};

SegmentCounts count_segments(const ShapeList& shapes) {
    SegmentCounts counts;
    for (const auto& shape : shapes) {
        for (const auto& element : shape.path) {
            // Each Move, Line, Quad and Cubic is an anchor and only Close is not, so a closed
            // triangle M L L Z has 3 anchors.
            if (!std::holds_alternative<Close>(element)) ++counts.anchors;
            if (std::holds_alternative<Quad>(element) || std::holds_alternative<Cubic>(element)) ++counts.curves;
            if (std::holds_alternative<Line>(element)) ++counts.lines;
        }
    }
    return counts;
}

// Ready as it stands, or ready once cut-ready preparation has closed its open paths.
bool passes_cricut_test(std::string_view svg_text, const EditabilityMetrics& m) {
    // Closing paths cannot remove text or rasters, so these fail at once, as does a document with
    // no paths.
    if (m.path_count == 0 || m.live_text_count > 0 || m.embedded_raster_count > 0) return false;
    if (m.open_paths == 0) return true;
    try {
        // The document is actually prepared with default options and audited again; if that
        // preparation throws, the document counts as not ready.
        const std::string closed = fabrication_prepare_cut_ready(svg_text, FabricationOptions{});
        return audit_cricut_ready(fabrication_audit_svg(closed));
    } catch (const FabricationError&) {
        return false;
    }
}

// Weights and knees of the score. Layers saturate after a handful of named groups; compactness
// falls off past about 12 nodes a path, 120 nodes and 4 KiB; curves help until paths grow long
// enough (35 nodes) to look traced rather than drawn.
double editability_score(const EditabilityMetrics& m) {
    // Nothing to edit scores 0. Otherwise n is at least 1, so the per-path and closure ratios
    // never divide by zero (a text-only document uses n = 1).
    if (m.path_count == 0 && m.live_text_count == 0) return 0;
    const double n = static_cast<double>(std::max<uint64_t>(m.path_count, 1));
    const double anchors = static_cast<double>(m.anchor_node_count);
    const double per_path = anchors / n;
    const double bytes = static_cast<double>(m.byte_size);
    // Zero layers give 0.15, one gives 0.15 + 0.85 × (1 − e^−0.55) ≈ 0.51, and five give about
    // 0.95.
    const double layers = std::min(0.15 + 0.85 * (1 - std::exp(-0.55 * static_cast<double>(m.semantic_layer_count))), 1.0);
    // Each term keeps its full weight up to its knee and halves when the excess equals its
    // divisor. For example, 40 nodes a path gives 0.5 / (1 + 28/28) = 0.25.
    const double compactness = 0.5 / (1 + std::max(per_path - 12, 0.0) / 28) +
                               0.3 / (1 + std::max(anchors - 120, 0.0) / 350) +
                               0.2 / (1 + std::max(bytes - 4096, 0.0) / 16384);
    const double diversity = m.primitive_diversity == 0   ? 0.0
                             : m.primitive_diversity == 1 ? 0.0675
                             : m.primitive_diversity == 2 ? 0.12
                                                          : 0.15;
    // Past 35 nodes a path this is a flat 0.14; otherwise it runs from 0.21 (no curves) to 0.35
    // (all curves).
    const double curves = per_path > 35 ? 0.14 : 0.35 * (0.6 + 0.4 * m.cubic_curve_ratio);
    const double closure = 1 - std::min(static_cast<double>(m.open_paths) / n, 1.0);
    const double raster_factor = m.embedded_raster_count == 0 ? 1.0 : 0.4;
    const double structure = raster_factor * (curves + 0.65 * closure);
    // At best every part reaches its maximum: 0.25 + 0.35 + 0.15 + 0.25 × (0.35 + 0.65) = 1.0. The
    // clamp bounds any other result.
    const double score = 0.25 * layers + 0.35 * compactness + diversity + 0.25 * structure;
    return round5(std::clamp(score, 0.0, 1.0));
}

}  // namespace

EditabilityMetrics fabrication_compute_editability(std::string_view svg_text) {
    EditabilityMetrics m;

    // The markup: which kinds of drawables it uses and which named groups hold them.
    const ParsedXml xml = read_xml_or_fail(svg_text);
    const XMLElement root = xml.document.root();
    if (root.localName() != "svg") throw FabricationError("Missing root <svg> element");
    std::set<std::string> kinds, layer_ids;
    svg_dom_collect_drawables(root, kinds, layer_ids);
    m.primitive_diversity = kinds.size();
    m.semantic_layer_count = layer_ids.size();

    // What the audit already counts.
    const FabricationAudit audit = fabrication_audit_svg(svg_text);
    m.live_text_count = audit.live_text_count;
    m.embedded_raster_count = audit.embedded_raster_count;
    m.open_paths = audit.open_paths;

    // The drawing's own segments.
    const ShapeList shapes = svg_collect_tree_shapes(read_tree_or_fail(svg_text, false));
    m.path_count = shapes.size();
    const SegmentCounts segments = count_segments(shapes);
    m.anchor_node_count = segments.anchors;
    // Moves and closes are excluded, so the ratio compares only curves against lines; a drawing
    // with neither gets 0.
    const uint64_t drawing = segments.curves + segments.lines;
    m.cubic_curve_ratio =
        drawing == 0 ? 0.0 : round5(static_cast<double>(segments.curves) / static_cast<double>(drawing));

    // This needs path_count, the text, raster and open counts, and the segment counts already set.
    // byte_size must precede the score, which reads it.
    m.cricut_ready_pass = passes_cricut_test(svg_text, m);
    m.byte_size = svg_text.size();
    m.editability_score = editability_score(m);
    return m;
}

// Members and names come from the RecordTable specialisation, in its order.
nlohmann::ordered_json editability_metrics_to_json(const EditabilityMetrics& m) {
    nlohmann::ordered_json json;
    RecordJSON::write(json, m);
    return json;
}

}  // namespace qv::fabrication
