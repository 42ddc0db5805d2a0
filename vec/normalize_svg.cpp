/*
 * Rewrites SVG text into a canonical form. normalize_svg_tree parses the text with text kept as
 * markup and writes the tree back. normalize_viewbox_svg first reads XML facts to learn whether
 * the document has text, then parses the tree. It writes the flattened shape list in a view box at
 * 0 0, unless text is kept or clips, masks, filters or paint servers appear; in those cases it
 * writes the tree and rewrites the root tag's viewBox. Failures from either parser become
 * FfiFailure.
 */
#include "vec/normalize_svg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vec/fabrication/shape_collect.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/fabrication/xml_facts.h"
#include "vec/ffi_frame.h"
#include "vec/svg_tree_writer.h"
#include "vec/svgdoc/parse_options.h"

namespace qv::vec {
namespace fab = qv::fabrication;
namespace {

// Kept text stays in the tree as markup, where it stood, so that it keeps its ancestors'
// transforms, presentation and ids and the shapes drawn after it still cover it.
fab::ReadDocument parse_tree(std::string_view svg, bool keep_text) {
    svgdoc::ParseOptions options;
    options.keepTextAsMarkup = keep_text;
    try {
        return fab::read_svg_document(svg, keep_text, options);
    } catch (const std::exception& error) {
        throw FfiFailure(std::string("SVG parse failed: ") + error.what());
    }
}

bool uses_paint_servers_or_effects(const svgdoc::Group& group);

bool paint_is_server(const svgdoc::Paint& paint) { return paint.gradient || paint.pattern; }

// Walks the groups depth-first and stops at the first group with a clip path, mask or filter. It
// also stops at the first path whose fill or stroke paint is a gradient or pattern. Other kinds of
// child are not examined.
bool uses_paint_servers_or_effects(const svgdoc::Group& group) {
    if (group.clipPath || group.mask || !group.filter.empty()) return true;
    for (const auto& child : group.children) {
        if (const auto* g = std::get_if<svgdoc::Group>(&child.content)) {
            if (uses_paint_servers_or_effects(*g)) return true;
        } else if (const auto* p = std::get_if<svgdoc::PathNode>(&child.content)) {
            if ((p->fill && paint_is_server(p->fill->paint)) || (p->stroke && paint_is_server(p->stroke->paint)))
                return true;
        }
    }
    return false;
}

// The view box gets two decimals, so W 100 and H 50 give viewBox="0.00 0.00 100.00 50.00". Only
// the first "<svg" up to its first '>' is edited, and without either of them the text comes back
// unchanged.
std::string replace_root_view_box(std::string text, double W, double H) {
    const std::string view_box = "viewBox=\"0.00 0.00 " + fab::format_fixed(W, 2) + " " + fab::format_fixed(H, 2) + "\"";
    const auto start = text.find("<svg");
    if (start == std::string::npos) return text;
    const auto end = text.find('>', start);
    if (end == std::string::npos) return text;
    std::string tag = text.substr(start, end - start + 1);
    if (auto at = tag.find("viewBox=\""); at != std::string::npos) {
        // at + 9 skips the nine characters of `viewBox="`, so close finds the value's closing
        // quote and the whole attribute is replaced.
        const auto close = tag.find('"', at + 9);
        if (close != std::string::npos) tag.replace(at, close - at + 1, view_box);
    } else if (tag.size() >= 2 && tag.compare(tag.size() - 2, 2, "/>") == 0) {
        tag = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fab::geometry_format_number(W) + "\" height=\"" +
              fab::geometry_format_number(H) + "\" " + view_box + " />";
    } else {
        // Otherwise the attribute is inserted just before the tag's closing '>'.
        tag.insert(tag.size() - 1, " " + view_box);
    }
    return text.substr(0, start) + tag + text.substr(end + 1);
}

}  // namespace

std::string normalize_svg_tree(std::string_view svg) {
    // This rewrite always keeps text.
    return write_svg_tree(parse_tree(svg, true).tree, {8, 8, 4});
}

std::string normalize_viewbox_svg(std::string_view svg, bool preserve_text) {
    fab::ParsedXml xml = [&] {
        try {
            return fab::normalize_parse_xml(svg);
        } catch (const fab::XmlFactsError& error) {
            throw FfiFailure(error.what());
        }
    }();
    // Text is kept only when the caller asks for it and the XML facts count some text. A request
    // on a document without text therefore still takes the shape-list path.
    const bool keep_text = preserve_text && xml.facts.text_count > 0;
    const fab::ReadDocument read = parse_tree(svg, keep_text);
    const svgdoc::Document& tree = read.tree;
    // The size is first rounded to float precision and then held at no less than 1, so a width of
    // 0 or -5 becomes 1.
    const double W = std::max(static_cast<double>(static_cast<float>(tree.width)), 1.0);
    const double H = std::max(static_cast<double>(static_cast<float>(tree.height)), 1.0);

    // The shape list has no place for text, so kept text goes through the tree writer too.
    if (!keep_text && !uses_paint_servers_or_effects(tree.root))
        return fab::geometry_write_svg_plain(fab::svg_collect_tree_shapes(read), {}, W, H);
    // The tree writer emits its own root, and only that root's viewBox is then replaced.
    return replace_root_view_box(write_svg_tree(tree, {4, 4, 4}), W, H);
}

}  // namespace qv::vec
