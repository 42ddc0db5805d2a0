/*
 * Serialises a normalised svgdoc::Document to SVG text in one pass over its tree. Writer walks the
 * root group and writes paths, images, raw text markup and groups into a body string. Gradients,
 * patterns, clip paths, masks and image clips go into a shared defs string the first time they are
 * referenced. written_ maps each definition object's address to its id, so a shared object is
 * written once, and used_ with counter_ keep apart every id handed out by fresh_id. The defs block
 * is placed before the body, but only after the body is built, because building the body is what
 * fills it.
 */
#include "vec/svg_tree_writer.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "base/encoding/base64.h"
#include "base/encoding/xml_escape.h"
#include "base/imaging/image_codec.h"

namespace qv::vec {
namespace {

using namespace qv::svgdoc;

// Formats with a fixed number of decimals, then trims trailing zeros and a bare point. For
// example, number(1.25, 4) gives "1.2500" and then "1.25", and number(3.0, 2) gives "3".
// Non-finite values become "0", and a result of "-0" (for example from -0.0001 at two decimals,
// "-0.00" trimmed) is written as "0".
std::string number(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // The trim runs only when a point is present, so a zero-decimal result such as "100" keeps its
    // zeros.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

// Only the RGB channels are written here; callers fold alpha into a separate fill-, stroke- or
// stop-opacity attribute.
std::string colour(const Color& c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.red, c.green, c.blue);
    return buffer;
}

// Any value other than userSpaceOnUse is written as objectBoundingBox.
const char* units_name(Units u) { return u == Units::userSpaceOnUse ? "userSpaceOnUse" : "objectBoundingBox"; }

std::string aspect_text(const PreserveAspectRatio& par) {
    static const char* names[] = {"none",     "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid",
                                  "xMidYMid", "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
    // The table is indexed by the enum value of align, so its order must follow that enum: "none"
    // first, then the nine min/mid/max combinations.
    std::string text = names[static_cast<int>(par.align)];
    if (par.slice) text += " slice";
    return text;
}

class Writer {
  public:
    explicit Writer(const TreeWriterOptions& options) : o_(options) {}

    // The body is built first so that every definition it references has been appended to defs_
    // before the header is assembled. The root is written at level 1 as an element, and it
    // collapses to its children when it is plain and has no id.
    std::string document(const Document& doc) {
        std::string body;
        group_content(doc.root, body, 1, true);
        std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + len(doc.width) + "\" height=\"" +
                          len(doc.height) + "\" viewBox=\"0 0 " + len(doc.width) + " " + len(doc.height) + "\">\n";
        if (!defs_.empty()) out += pad(1) + "<defs>\n" + defs_ + pad(1) + "</defs>\n";
        out += body + "</svg>\n";
        return out;
    }

  private:
    // For example, level 2 with the default indent of 4 gives eight spaces.
    std::string pad(int level) const { return std::string(static_cast<size_t>(level * o_.indent), ' '); }
    std::string len(double v) const { return number(v, o_.coordinate_precision); }
    std::string matrix(const Transform& t) const {
        const int p = o_.transform_precision;
        return "matrix(" + number(t.a, p) + " " + number(t.b, p) + " " + number(t.c, p) + " " + number(t.d, p) + " " +
               number(t.e, p) + " " + number(t.f, p) + ")";
    }

    // Keeps the wanted id if it is non-empty and not yet taken. Otherwise it tries stem plus an
    // incremented counter until an unused id appears; for example, a second gradient named "g"
    // becomes "gradient1" when counter_ is 0. The one counter is shared by all stems.
    std::string fresh_id(const std::string& wanted, const char* stem) {
        if (!wanted.empty() && used_.insert(wanted).second) return wanted;
        for (;;) {
            std::string id = std::string(stem) + std::to_string(++counter_);
            if (used_.insert(id).second) return id;
        }
    }

    // moveTo and lineTo write only points[0], cubicTo writes every point it holds, and segments
    // are separated by single spaces.
    std::string path_data(const PathData& data) const {
        std::string d;
        for (const auto& s : data.segments) {
            if (!d.empty()) d += ' ';
            switch (s.kind) {
            case PathSegment::Kind::moveTo: d += "M " + len(s.points[0].x) + " " + len(s.points[0].y); break;
            case PathSegment::Kind::lineTo: d += "L " + len(s.points[0].x) + " " + len(s.points[0].y); break;
            case PathSegment::Kind::cubicTo:
                d += "C";
                for (const auto& p : s.points) d += " " + len(p.x) + " " + len(p.y);
                break;
            case PathSegment::Kind::close: d += "Z"; break;
            }
        }
        return d;
    }

    std::string paint(const Paint& p) {
        // A gradient takes precedence over a pattern, and either one over the flat colour. The
        // referenced definition is written to defs_ on first use.
        if (p.gradient) return "url(#" + gradient(*p.gradient) + ")";
        if (p.pattern) return "url(#" + pattern(*p.pattern) + ")";
        return colour(p.color);
    }

    std::string gradient(const Gradient& g) {
        // The object's address is the key, so nodes that share one Gradient reference one
        // definition.
        if (auto it = written_.find(&g); it != written_.end()) return it->second;
        const std::string id = fresh_id(g.id, "gradient");
        written_[&g] = id;
        std::string e = pad(2) + (g.radial ? "<radialGradient" : "<linearGradient") + " id=\"" + XmlText::escapeAttribute(id) +
                        "\" gradientUnits=\"" + units_name(g.units) + "\"";
        if (!g.transform.isIdentity()) e += " gradientTransform=\"" + matrix(g.transform) + "\"";
        if (g.spread != SpreadMethod::pad)
            e += std::string(" spreadMethod=\"") + (g.spread == SpreadMethod::reflect ? "reflect" : "repeat") + "\"";
        if (g.radial)
            e += " cx=\"" + len(g.cx) + "\" cy=\"" + len(g.cy) + "\" r=\"" + len(g.r) + "\" fx=\"" + len(g.fx) +
                 "\" fy=\"" + len(g.fy) + "\" fr=\"" + len(g.fr) + "\"";
        else
            e += " x1=\"" + len(g.x1) + "\" y1=\"" + len(g.y1) + "\" x2=\"" + len(g.x2) + "\" y2=\"" + len(g.y2) + "\"";
        e += ">\n";
        for (const auto& stop : g.stops) {
            e += pad(3) + "<stop offset=\"" + number(stop.offset, o_.coordinate_precision) + "\" stop-color=\"" +
                 colour(stop.color) + "\"";
            // Stop opacity is written with six decimals, and only when the colour's alpha is below
            // 1.
            if (stop.color.alpha < 1) e += " stop-opacity=\"" + number(stop.color.alpha, 6) + "\"";
            e += "/>\n";
        }
        e += pad(2) + (g.radial ? "</radialGradient>\n" : "</linearGradient>\n");
        defs_ += e;
        return id;
    }

    std::string pattern(const Pattern& p) {
        if (auto it = written_.find(&p); it != written_.end()) return it->second;
        const std::string id = fresh_id(p.id, "pattern");
        written_[&p] = id;
        std::string content;
        // Pattern content is built before the opening tag and written at level 3 as definition
        // content, so any definition it references lands in defs_ before this pattern does.
        if (p.content) group_content(*p.content, content, 3, false);
        std::string e = pad(2) + "<pattern id=\"" + XmlText::escapeAttribute(id) + "\" patternUnits=\"" + units_name(p.units) +
                        "\" patternContentUnits=\"" + units_name(p.contentUnits) + "\" x=\"" + len(p.rect.x) +
                        "\" y=\"" + len(p.rect.y) + "\" width=\"" + len(p.rect.width) + "\" height=\"" +
                        len(p.rect.height) + "\"";
        if (!p.transform.isIdentity()) e += " patternTransform=\"" + matrix(p.transform) + "\"";
        if (p.viewBox)
            e += " viewBox=\"" + len(p.viewBox->x) + " " + len(p.viewBox->y) + " " + len(p.viewBox->width) + " " +
                 len(p.viewBox->height) + "\" preserveAspectRatio=\"" + aspect_text(p.preserveAspectRatio) + "\"";
        defs_ += e + ">\n" + content + pad(2) + "</pattern>\n";
        return id;
    }

    std::string clip_path(const ClipPath& c) {
        if (auto it = written_.find(&c); it != written_.end()) return it->second;
        const std::string id = fresh_id(c.id, "clip");
        written_[&c] = id;
        // A nested clip path is resolved first, so its definition precedes this one in defs_.
        // Because the id is recorded in written_ before recursing, a chain that leads back here
        // reuses the id instead of looping.
        std::string nested = c.clipPath ? " clip-path=\"url(#" + clip_path(*c.clipPath) + ")\"" : "";
        std::string content;
        if (c.content) group_content(*c.content, content, 3, false);
        std::string e = pad(2) + "<clipPath id=\"" + XmlText::escapeAttribute(id) + "\" clipPathUnits=\"" + units_name(c.units) + "\"";
        if (!c.transform.isIdentity()) e += " transform=\"" + matrix(c.transform) + "\"";
        defs_ += e + nested + ">\n" + content + pad(2) + "</clipPath>\n";
        return id;
    }

    std::string mask(const Mask& m) {
        if (auto it = written_.find(&m); it != written_.end()) return it->second;
        const std::string id = fresh_id(m.id, "mask");
        written_[&m] = id;
        std::string nested = m.mask ? " mask=\"url(#" + mask(*m.mask) + ")\"" : "";
        std::string content;
        if (m.content) group_content(*m.content, content, 3, false);
        defs_ += pad(2) + "<mask id=\"" + XmlText::escapeAttribute(id) + "\" maskUnits=\"" + units_name(m.units) +
                 "\" maskContentUnits=\"" + units_name(m.contentUnits) + "\" x=\"" + len(m.rect.x) + "\" y=\"" +
                 len(m.rect.y) + "\" width=\"" + len(m.rect.width) + "\" height=\"" + len(m.rect.height) + "\"" +
                 nested + ">\n" + content + pad(2) + "</mask>\n";
        return id;
    }

    void path(const PathNode& p, std::string& out, int level) {
        std::string e = pad(level) + "<path";
        if (!p.id.empty()) e += " id=\"" + XmlText::escapeAttribute(fresh_id(p.id, "path")) + "\"";
        if (p.fill) {
            e += " fill=\"" + paint(p.fill->paint) + "\"";
            // The colour's alpha is ignored for a gradient or pattern fill. For a flat colour it
            // is folded into fill-opacity; for example, opacity 0.5 with alpha 0.5 writes
            // fill-opacity="0.25".
            const double alpha = p.fill->paint.gradient || p.fill->paint.pattern ? 1 : p.fill->paint.color.alpha;
            if (p.fill->opacity * alpha < 1) e += " fill-opacity=\"" + number(p.fill->opacity * alpha, 6) + "\"";
            // clip-rule is written alongside fill-rule, so the path keeps the even-odd rule when
            // it appears inside a clipPath's content.
            if (p.fill->rule == FillRule::evenOdd) e += " fill-rule=\"evenodd\" clip-rule=\"evenodd\"";
        } else {
            e += " fill=\"none\"";
        }
        if (const auto& s = p.stroke) {
            e += " stroke=\"" + paint(s->paint) + "\" stroke-width=\"" + len(s->width) + "\"";
            const double alpha = s->paint.gradient || s->paint.pattern ? 1 : s->paint.color.alpha;
            if (s->opacity * alpha < 1) e += " stroke-opacity=\"" + number(s->opacity * alpha, 6) + "\"";
            if (s->cap != LineCap::butt)
                e += std::string(" stroke-linecap=\"") + (s->cap == LineCap::round ? "round" : "square") + "\"";
            if (s->join != LineJoin::miter)
                e += std::string(" stroke-linejoin=\"") + (s->join == LineJoin::round ? "round" : "bevel") + "\"";
            // Values equal to the SVG defaults (butt cap, miter join, miter limit 4) are left out.
            if (s->miterLimit != 4) e += " stroke-miterlimit=\"" + len(s->miterLimit) + "\"";
            if (!s->dashes.empty()) {
                e += " stroke-dasharray=\"";
                for (size_t i = 0; i < s->dashes.size(); ++i) e += (i ? " " : "") + len(s->dashes[i]);
                e += "\"";
                // A dash offset is written only with a dash array, since it has no effect without
                // one.
                if (s->dashOffset != 0) e += " stroke-dashoffset=\"" + len(s->dashOffset) + "\"";
            }
            // paint-order is written only when the path has both a fill and a stroke, because the
            // order matters only then.
            if (p.fill && p.paintOrder == PaintOrder::strokeThenFill) e += " paint-order=\"stroke\"";
        }
        if (p.rendering == ShapeRendering::crispEdges) e += " shape-rendering=\"crispEdges\"";
        out += e + " d=\"" + path_data(p.data) + "\"/>\n";
    }

    void image(const ImageNode& img, std::string& out, int level) {
        std::string clip;
        if (img.clip) {
            // Each clipped image gets its own rectangular clipPath under a fresh "clip" id; these
            // are never shared between images.
            const std::string id = fresh_id("", "clip");
            defs_ += pad(2) + "<clipPath id=\"" + id + "\"><rect x=\"" + len(img.clip->x) + "\" y=\"" +
                     len(img.clip->y) + "\" width=\"" + len(img.clip->width) + "\" height=\"" +
                     len(img.clip->height) + "\"/></clipPath>\n";
            clip = " clip-path=\"url(#" + id + ")\"";
        }
        out += pad(level) + "<image";
        if (!img.id.empty()) out += " id=\"" + XmlText::escapeAttribute(fresh_id(img.id, "image")) + "\"";
        out += " x=\"" + len(img.drawRect.x) + "\" y=\"" + len(img.drawRect.y) + "\" width=\"" +
               len(img.drawRect.width) + "\" height=\"" + len(img.drawRect.height) +
               "\" preserveAspectRatio=\"none\"" + clip;
        if (img.rendering == ImageRendering::optimizeSpeed) out += " image-rendering=\"optimizeSpeed\"";
        // The image is re-encoded as PNG and embedded as a base64 data URI, so the output needs no
        // external files.
        out += " href=\"data:image/png;base64," + Base64::encode(ImageCodec::encodePNG(img.image)) + "\"/>\n";
    }

    // A group as a g element, or only its children when it adds nothing.
    void group_content(const Group& g, std::string& out, int level, bool as_element) {
        // inner records whether a g element was opened: children go one level deeper inside it,
        // and the closing tag is written only when inner differs from level.
        int inner = level;
        if (as_element && !(g.isPlain() && g.id.empty())) {
            std::string e = pad(level) + "<g";
            if (!g.id.empty()) e += " id=\"" + XmlText::escapeAttribute(fresh_id(g.id, "group")) + "\"";
            if (!g.transform.isIdentity()) e += " transform=\"" + matrix(g.transform) + "\"";
            if (g.opacity != 1) e += " opacity=\"" + number(g.opacity, 6) + "\"";
            if (g.clipPath) e += " clip-path=\"url(#" + clip_path(*g.clipPath) + ")\"";
            if (g.mask) e += " mask=\"url(#" + mask(*g.mask) + ")\"";
            out += e + ">\n";
            inner = level + 1;
        } else if (!g.transform.isIdentity() || g.opacity != 1 || g.clipPath || g.mask) {
            // content of a definition keeps its group's own attributes too
            group_content(g, out, level, true);
            return;
        }
        // Text nodes copy their markup verbatim. A child of any kind not tested here writes
        // nothing.
        for (const auto& child : g.children) {
            if (const auto* sub = std::get_if<Group>(&child.content))
                group_content(*sub, out, inner, true);
            else if (const auto* p = std::get_if<PathNode>(&child.content))
                path(*p, out, inner);
            else if (const auto* img = std::get_if<ImageNode>(&child.content))
                image(*img, out, inner);
            else if (const auto* text = std::get_if<TextNode>(&child.content))
                out += pad(inner) + text->markup + "\n";
        }
        if (inner != level) out += pad(level) + "</g>\n";
    }

    // A reference: the options must outlive the Writer. write_svg_tree meets this by using a
    // temporary Writer within the call.
    const TreeWriterOptions& o_;
    std::string defs_;
    std::set<std::string> used_;
    // Gradients, patterns, clip paths and masks share this one map, because distinct objects have
    // distinct addresses.
    std::map<const void*, std::string> written_;
    int counter_ = 0;
};

}  // namespace

// A new Writer is made for each call, so ids, definitions and the counter never carry over from
// one document to the next.
std::string write_svg_tree(const svgdoc::Document& document, const TreeWriterOptions& options) {
    return Writer(options).document(document);
}

}  // namespace qv::vec
