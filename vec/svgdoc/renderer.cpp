/*
 * Draws the normalised document tree onto a cairo context. A Renderer walks groups, paths and
 * images, charging each path to one RenderBudget before cairo sees it, so an over-complex document
 * stops with RenderTooComplex. A group with opacity, a mask, or a clip that cannot go straight to
 * cairo's clip is drawn into a pushed group and composited. Clips and masks are made by nested
 * Renderers, in clip mode or over device-sized surfaces, and pattern tiles by nested Renderers one
 * level deeper. Content whose transform is not finite and invertible is skipped.
 */
#include "vec/svgdoc/renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vec/svgdoc/render_budget.h"

namespace qv::svgdoc {

namespace {

// Pattern tiles are rendered at device resolution, but never larger than this per side.
constexpr double kMaxTileSide = 4096;
// Patterns whose tiles hold patterns are followed this deep; deeper tiles paint nothing.
constexpr int kMaxPatternDepth = 4;

// Deleters that let unique_ptr release cairo surfaces, patterns and contexts on every exit path,
// including a RenderTooComplex thrown mid-drawing.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// cairo_matrix_t orders its fields xx, yx, xy, yy, x0, y0, which matches a, b, c, d, e, f, so both
// conversions copy field for field.
cairo_matrix_t toCairo(const Transform& t) { return {t.a, t.b, t.c, t.d, t.e, t.f}; }
Transform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// Zero scale or an infinite entry fails here; cairo puts a context into an error state when handed
// a matrix it cannot invert.
bool usable(const Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.e) && std::isfinite(t.f) && t.inverted().has_value();
}

// Maps the unit square onto the box, so with box 10, 20, 50, 40 the point (0.5, 0.5) lands on (35,
// 40); bounding-box units are resolved through it.
Transform boxTransform(const Rect& box) { return Transform::translate(box.x, box.y) * Transform::scale(box.width, box.height); }

void appendPath(cairo_t* cr, const PathData& path) {
    // A fresh path keeps earlier path state on the context from joining this one.
    cairo_new_path(cr);
    for (const auto& s : path.segments) {
        switch (s.kind) {
            case PathSegment::Kind::moveTo: cairo_move_to(cr, s.points[0].x, s.points[0].y); break;
            case PathSegment::Kind::lineTo: cairo_line_to(cr, s.points[0].x, s.points[0].y); break;
            case PathSegment::Kind::cubicTo:
                cairo_curve_to(cr, s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y, s.points[2].x,
                               s.points[2].y);
                break;
            case PathSegment::Kind::close: cairo_close_path(cr); break;
        }
    }
}

// Walks one level of the tree onto cr_. Nested renderers for clips, masks and tiles share the same
// budget, so their work counts toward the one total of the render.
class Renderer {
public:
    Renderer(cairo_t* cr, int width, int height, bool clipMode, RenderBudget& budget, RenderTarget target,
             int patternDepth = 0)
        : cr_(cr), width_(width), height_(height), clipMode_(clipMode), budget_(budget), target_(target),
          patternDepth_(patternDepth) {}

    void drawRoot(const Group& root) { drawGroup(root); }

    void drawChildren(const Group& group) {
        for (const auto& child : group.children) drawNode(child);
    }

    // A node that holds neither a group nor a path is read as an image.
    void drawNode(const Node& node) {
        if (const auto* group = std::get_if<Group>(&node.content)) drawGroup(*group);
        else if (const auto* path = std::get_if<PathNode>(&node.content)) drawPath(*path);
        else drawImage(std::get<ImageNode>(node.content));
    }

private:
    Transform currentTransform() const {
        // cairo's matrix maps user space to device space, so this is the user-to-device transform
        // of the current drawing.
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        return fromCairo(m);
    }

    // The identity changes nothing, so it needs no check.
    bool applyTransform(const Transform& t) {
        if (t.isIdentity()) return true;
        // The product with the current matrix is checked, not t alone: a transform fine by itself
        // can still overflow or collapse together with the outer ones. On false the context is
        // unchanged and callers skip the content.
        if (!usable(currentTransform() * t)) return false;
        const cairo_matrix_t m = toCairo(t);
        cairo_transform(cr_, &m);
        return true;
    }

    // A clip made of one path without further clipping can go straight to cairo's clip.
    bool clipDirectly(const ClipPath& clip, const std::optional<Rect>& box) {
        // Only a single path with no clip of its own qualifies; anything else goes through the
        // mask route in drawGroup.
        if (clip.clipPath || clip.content->children.size() != 1) return false;
        const auto* path = std::get_if<PathNode>(&clip.content->children.front().content);
        if (!path) return false;
        Transform t = clip.transform;
        if (clip.units == Units::objectBoundingBox) {
            // Without a usable box the mask route is taken, where such a clip draws nothing and so
            // hides the group.
            if (!box || box->width <= 0 || box->height <= 0) return false;
            t = t * boxTransform(*box);
        }
        // The path is appended under the clip's transform; cairo holds path points in device
        // space, so they stay in place after the restore.
        cairo_save(cr_);
        const bool ok = applyTransform(t);
        if (ok) {
            // Charged at the clip's full device transform, like any filled path.
            budget_.chargeFill(path->data, currentTransform(), height_);
            appendPath(cr_, path->data);
            cairo_set_fill_rule(cr_, path->fill && path->fill->rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                         : CAIRO_FILL_RULE_WINDING);
            cairo_set_antialias(cr_, path->rendering == ShapeRendering::crispEdges ? CAIRO_ANTIALIAS_NONE
                                                                                   : CAIRO_ANTIALIAS_DEFAULT);
        }
        cairo_restore(cr_);  // keeps the path, drops the clip's transform
        // Under an unusable transform the clip becomes an empty rectangle, so the group shows
        // nothing, yet the clip still counts as handled.
        if (!ok) {
            cairo_new_path(cr_);
            cairo_rectangle(cr_, 0, 0, 0, 0);
        }
        cairo_clip(cr_);
        return true;
    }

    void drawGroup(const Group& group) {
        cairo_save(cr_);
        if (!applyTransform(group.transform)) {
            cairo_restore(cr_);
            return;
        }
        // Nothing of a fully transparent group is drawn or charged to the budget.
        if (group.opacity <= 0) {
            cairo_restore(cr_);
            return;
        }
        // Content bounds are computed only when a bounding-box clip or a mask will read them.
        const bool boxNeeded = (group.clipPath && group.clipPath->units == Units::objectBoundingBox) || group.mask;
        const std::optional<Rect> box = boxNeeded ? contentBounds(group) : std::nullopt;
        bool clipPending = group.clipPath != nullptr;
        if (clipPending && clipDirectly(*group.clipPath, box)) clipPending = false;
        // With nothing left to composite, children draw straight onto the target; a direct clip is
        // already on the context.
        if (!clipPending && !group.mask && group.opacity >= 1) {
            drawChildren(group);
            cairo_restore(cr_);
            return;
        }
        // Otherwise the children are drawn into a group pattern that the pending clip and the mask
        // cut down, in that order, before it is painted at the group's opacity.
        cairo_push_group(cr_);
        drawChildren(group);
        PatternPtr content(cairo_pop_group(cr_));
        if (clipPending) {
            // Vector targets combine shapes through cairo_mask; raster targets use an A8 device
            // surface.
            content = target_ == RenderTarget::vector ? maskedBy(std::move(content), clipShape(*group.clipPath, box))
                                                      : masked(std::move(content), clipMask(*group.clipPath, box));
        }
        if (group.mask) content = masked(std::move(content), maskAlpha(*group.mask, box));
        cairo_set_source(cr_, content.get());
        cairo_paint_with_alpha(cr_, group.opacity);
        cairo_restore(cr_);
    }

    // The content limited by an A8 device-space mask.
    PatternPtr masked(PatternPtr content, SurfacePtr mask) {
        cairo_push_group(cr_);
        cairo_set_source(cr_, content.get());
        cairo_save(cr_);
        // The mask surface is device-sized and device-aligned, so it is placed at the origin under
        // the identity matrix rather than the current transform.
        cairo_identity_matrix(cr_);
        cairo_mask_surface(cr_, mask.get(), 0, 0);
        cairo_restore(cr_);
        return PatternPtr(cairo_pop_group(cr_));
    }

    // The content limited by a mask pattern drawn under the current transform, as clipShape makes.
    PatternPtr maskedBy(PatternPtr content, PatternPtr mask) {
        cairo_push_group(cr_);
        cairo_set_source(cr_, content.get());
        cairo_mask(cr_, mask.get());
        return PatternPtr(cairo_pop_group(cr_));
    }

    // Draws the clip path's shapes with `inner`, in the clip's own units and transform.
    static void drawClipShapes(Renderer& inner, const ClipPath& clip, const std::optional<Rect>& box) {
        Transform t = clip.transform;
        if (clip.units == Units::objectBoundingBox) {
            // Bounding-box units without a usable box draw nothing, leaving the clip empty.
            if (!(box && box->width > 0 && box->height > 0)) return;
            t = t * boxTransform(*box);
        }
        if (inner.applyTransform(t)) inner.drawChildren(*clip.content);
    }

    // A clip path as an alpha group of its shapes, for vector targets: drawn and combined with
    // its own clip path through masks only, which a PDF page keeps as shapes (compositing
    // operators other than source-over would make the page fall back to pixels there).
    PatternPtr clipShape(const ClipPath& clip, const std::optional<Rect>& box) {
        // An alpha-only group: the clip-mode renderer fills each shape opaque, so covered area
        // gets full alpha and the rest stays zero.
        cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
        cairo_save(cr_);
        Renderer inner(cr_, width_, height_, true, budget_, target_, patternDepth_);
        drawClipShapes(inner, clip, box);
        cairo_restore(cr_);
        PatternPtr shapes(cairo_pop_group(cr_));
        if (!clip.clipPath) return shapes;
        // A nested clip path intersects by masking these shapes with its own shape group, built
        // the same way.
        return maskedBy(std::move(shapes), clipShape(*clip.clipPath, box));
    }

    SurfacePtr newSurface(cairo_format_t format) const {
        // Device-sized, so masks line up with the target pixel for pixel; cairo clears a new image
        // surface to fully transparent.
        return SurfacePtr(cairo_image_surface_create(format, width_, height_));
    }

    // A context over a device-sized surface with this renderer's current transform.
    ContextPtr contextFor(cairo_surface_t* surface) const {
        ContextPtr cr(cairo_create(surface));
        const cairo_matrix_t m = toCairo(currentTransform());
        // Copying the current transform makes inner drawing land where it would on the target.
        cairo_set_matrix(cr.get(), &m);
        return cr;
    }

    SurfacePtr clipMask(const ClipPath& clip, const std::optional<Rect>& box) {
        SurfacePtr surface = newSurface(CAIRO_FORMAT_A8);
        {
            ContextPtr cr = contextFor(surface.get());
            // Drawn onto an image surface, so the inner renderer treats its target as raster.
            Renderer inner(cr.get(), width_, height_, true, budget_, RenderTarget::raster, patternDepth_);
            drawClipShapes(inner, clip, box);
            if (clip.clipPath) {
                SurfacePtr nested = clipMask(*clip.clipPath, box);
                cairo_identity_matrix(cr.get());
                // DEST_IN keeps the drawn alpha only where the nested mask has alpha, multiplying
                // the two: 255 against 128 gives about 128. Both surfaces are device-aligned,
                // hence the identity matrix.
                cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_IN);
                cairo_set_source_surface(cr.get(), nested.get(), 0, 0);
                cairo_paint(cr.get());
            }
        }
        // The inner block has ended its context, so the drawing is complete before the flush.
        cairo_surface_flush(surface.get());
        return surface;
    }

    SurfacePtr maskAlpha(const Mask& mask, const std::optional<Rect>& box) {
        SurfacePtr result = newSurface(CAIRO_FORMAT_A8);
        const bool boxUnits = mask.units == Units::objectBoundingBox || mask.contentUnits == Units::objectBoundingBox;
        // A mask that needs a box it cannot have stays all zero and so hides the content entirely.
        if (boxUnits && !(box && box->width > 0 && box->height > 0)) return result;
        SurfacePtr color = newSurface(CAIRO_FORMAT_ARGB32);
        {
            ContextPtr cr = contextFor(color.get());
            Rect area = mask.rect;
            // In bounding-box units the mask rectangle is a fraction of the box: x 0.1 on a box at
            // 20 with width 200 starts at 40.
            if (mask.units == Units::objectBoundingBox) {
                area = {box->x + area.x * box->width, box->y + area.y * box->height, area.width * box->width,
                        area.height * box->height};
            }
            cairo_rectangle(cr.get(), area.x, area.y, area.width, area.height);
            cairo_clip(cr.get());
            // Not in clip mode, since the mask content's colours matter.
            Renderer inner(cr.get(), width_, height_, false, budget_, RenderTarget::raster, patternDepth_);
            // Box content units need the box transform; content under an unusable one is skipped.
            if (mask.contentUnits != Units::objectBoundingBox || inner.applyTransform(boxTransform(*box))) {
                inner.drawChildren(*mask.content);
            }
        }
        cairo_surface_flush(color.get());
        cairo_surface_flush(result.get());
        const unsigned char* src = cairo_image_surface_get_data(color.get());
        unsigned char* dst = cairo_image_surface_get_data(result.get());
        const int srcStride = cairo_image_surface_get_stride(color.get());
        const int dstStride = cairo_image_surface_get_stride(result.get());
        // Each pixel's luminance becomes the mask's alpha. The coefficients sum to one, so opaque
        // white gives 255 and opaque pure red about 54.
        for (int y = 0; y < height_; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(src + y * srcStride);
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t p = row[x];
                // Premultiplied channels, so luminance already carries the alpha.
                const double lum = 0.2125 * ((p >> 16) & 0xff) + 0.7154 * ((p >> 8) & 0xff) + 0.0721 * (p & 0xff);
                dst[y * dstStride + x] = static_cast<unsigned char>(std::clamp(std::lround(lum), 0L, 255L));
            }
        }
        // The pixels were written directly, so cairo is told the surface changed.
        cairo_surface_mark_dirty(result.get());
        if (mask.mask) {
            // A mask of the mask multiplies into this one through DEST_IN, as nested clips do.
            SurfacePtr nested = maskAlpha(*mask.mask, box);
            ContextPtr cr(cairo_create(result.get()));
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_surface(cr.get(), nested.get(), 0, 0);
            cairo_paint(cr.get());
        }
        cairo_surface_flush(result.get());
        return result;
    }

    PatternPtr gradientSource(const Gradient& g, double opacity, const std::optional<Rect>& box) {
        PatternPtr pattern;
        if (g.radial) {
            // cairo draws a cone when the focus lies outside the end circle; SVG moves it inside.
            double fx = g.fx, fy = g.fy;
            const double dx = fx - g.cx, dy = fy - g.cy, distance = std::hypot(dx, dy);
            // A focus farther than 0.999 of r from the centre is pulled along the same direction
            // onto that circle: with centre 0,0, r 10 and focus 20,0 it becomes 9.99,0.
            if (distance > g.r * 0.999) {
                const double k = g.r * 0.999 / distance;
                fx = g.cx + dx * k;
                fy = g.cy + dy * k;
            }
            // The focal radius is capped at r.
            pattern.reset(cairo_pattern_create_radial(fx, fy, std::min(g.fr, g.r), g.cx, g.cy, g.r));
        } else {
            pattern.reset(cairo_pattern_create_linear(g.x1, g.y1, g.x2, g.y2));
        }
        for (const auto& stop : g.stops) {
            // Opacity is folded into each stop's alpha, so gradients never need a separate opacity
            // pass.
            cairo_pattern_add_color_stop_rgba(pattern.get(), stop.offset, stop.color.red / 255.0,
                                              stop.color.green / 255.0, stop.color.blue / 255.0,
                                              stop.color.alpha * opacity);
        }
        cairo_pattern_set_extend(pattern.get(), g.spread == SpreadMethod::reflect  ? CAIRO_EXTEND_REFLECT
                                                : g.spread == SpreadMethod::repeat ? CAIRO_EXTEND_REPEAT
                                                                                   : CAIRO_EXTEND_PAD);
        Transform toUser = g.transform;
        if (g.units == Units::objectBoundingBox) {
            if (!box || box->width <= 0 || box->height <= 0) return nullptr;
            // Gradient coordinates go through the gradient's transform first and the box mapping
            // after it.
            toUser = boxTransform(*box) * toUser;
        }
        // cairo's pattern matrix maps user space to pattern space, the inverse of toUser. A null
        // result makes the paint draw nothing.
        const auto inverse = toUser.inverted();
        if (!inverse || !usable(currentTransform() * toUser)) return nullptr;
        const cairo_matrix_t m = toCairo(*inverse);
        cairo_pattern_set_matrix(pattern.get(), &m);
        return pattern;
    }

    PatternPtr patternSource(const Pattern& p, const std::optional<Rect>& box) {
        Rect tile = p.rect;
        // A view box overrides contentUnits, so the box is needed for content only without one.
        const bool boxNeeded = p.units == Units::objectBoundingBox ||
                               (!p.viewBox && p.contentUnits == Units::objectBoundingBox);
        if (boxNeeded && !(box && box->width > 0 && box->height > 0)) return nullptr;
        if (p.units == Units::objectBoundingBox) {
            tile = {box->x + tile.x * box->width, box->y + tile.y * box->height, tile.width * box->width,
                    tile.height * box->height};
        }
        // An empty tile, or a tile this many patterns deep, paints nothing.
        if (!(tile.width > 0 && tile.height > 0) || patternDepth_ >= kMaxPatternDepth) return nullptr;
        const Transform toDevice = currentTransform() * p.transform;
        if (!usable(toDevice)) return nullptr;
        // Lengths of the matrix columns give device pixels per user unit along each tile axis.
        const double sx = std::hypot(toDevice.a, toDevice.b), sy = std::hypot(toDevice.c, toDevice.d);
        // The tile gets device resolution: 10 user units at scale 3 gives 30 pixels, clamped to
        // between 1 and kMaxTileSide.
        const int pw = static_cast<int>(std::clamp(std::ceil(tile.width * sx), 1.0, kMaxTileSide));
        const int ph = static_cast<int>(std::clamp(std::ceil(tile.height * sy), 1.0, kMaxTileSide));
        // A vector target gets the tile as recorded drawing operations, which a PDF page keeps
        // as a tiling pattern of shapes.
        const cairo_rectangle_t extents{0, 0, double(pw), double(ph)};
        SurfacePtr surface(target_ == RenderTarget::vector
                               ? cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents)
                               : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
        {
            ContextPtr cr(cairo_create(surface.get()));
            // Makes the tile's user size fill the pw by ph surface.
            cairo_scale(cr.get(), pw / tile.width, ph / tile.height);
            // One level deeper, with the tile's pixel size as its device size; clip mode carries
            // over.
            Renderer inner(cr.get(), pw, ph, clipMode_, budget_, target_, patternDepth_ + 1);
            Transform content;
            if (p.viewBox) content = viewBoxTransform(*p.viewBox, p.preserveAspectRatio, tile.width, tile.height);
            else if (p.contentUnits == Units::objectBoundingBox) content = Transform::scale(box->width, box->height);
            if (inner.applyTransform(content)) inner.drawChildren(*p.content);
        }
        cairo_surface_flush(surface.get());
        PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
        // Maps tile pixels back to user space: 10 units over 30 pixels makes each pixel a third of
        // a unit, placed at the tile origin under the pattern's transform. Extend repeat then
        // tiles it.
        const Transform toUser =
            p.transform * Transform::translate(tile.x, tile.y) * Transform::scale(tile.width / pw, tile.height / ph);
        const auto inverse = toUser.inverted();
        if (!inverse) return nullptr;
        const cairo_matrix_t m = toCairo(*inverse);
        cairo_pattern_set_matrix(pattern.get(), &m);
        return pattern;
    }

    // Sets the paint as the source; false when it paints nothing. `separateOpacity` is set
    // when the opacity could not be folded into the source and must be applied by painting.
    bool setSource(const Paint& paint, double opacity, const std::optional<Rect>& box, bool& separateOpacity) {
        separateOpacity = false;
        if (paint.gradient) {
            PatternPtr source = gradientSource(*paint.gradient, opacity, box);
            if (!source) return false;
            cairo_set_source(cr_, source.get());
            return true;
        }
        if (paint.pattern) {
            PatternPtr source = patternSource(*paint.pattern, box);
            if (!source) return false;
            cairo_set_source(cr_, source.get());
            // A tile's colours are fixed in its surface, so opacity below one has to be applied
            // while painting.
            separateOpacity = opacity < 1;
            return true;
        }
        // A plain colour carries the opacity in its alpha.
        cairo_set_source_rgba(cr_, paint.color.red / 255.0, paint.color.green / 255.0, paint.color.blue / 255.0,
                              paint.color.alpha * opacity);
        return true;
    }

    void drawPath(const PathNode& node) {
        if (node.data.empty()) return;
        cairo_save(cr_);
        cairo_set_antialias(cr_, node.rendering == ShapeRendering::crispEdges ? CAIRO_ANTIALIAS_NONE
                                                                              : CAIRO_ANTIALIAS_DEFAULT);
        // In clip mode only coverage matters: the path is filled opaque with its fill rule, and
        // its paint and stroke are ignored.
        if (clipMode_) {
            budget_.chargeFill(node.data, currentTransform(), height_);
            appendPath(cr_, node.data);
            cairo_set_fill_rule(cr_, node.fill && node.fill->rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                       : CAIRO_FILL_RULE_WINDING);
            cairo_set_source_rgba(cr_, 0, 0, 0, 1);
            cairo_fill(cr_);
            cairo_restore(cr_);
            return;
        }
        const bool boxNeeded = (node.fill && (node.fill->paint.gradient || node.fill->paint.pattern)) ||
                               (node.stroke && (node.stroke->paint.gradient || node.stroke->paint.pattern));
        // Bounds of the geometry alone, stroke width not included, serve the bounding-box units of
        // gradients and patterns.
        const std::optional<Rect> box = boxNeeded ? node.data.bounds() : std::nullopt;
        // Charged before anything is appended, so a RenderTooComplex leaves this path undrawn.
        if (node.fill && node.fill->opacity > 0) budget_.chargeFill(node.data, currentTransform(), height_);
        if (node.stroke && node.stroke->opacity > 0) {
            budget_.chargeStroke(node.data, currentTransform(), height_, *node.stroke);
        }
        appendPath(cr_, node.data);
        if (node.paintOrder == PaintOrder::strokeThenFill) {
            strokePath(node, box);
            fillPath(node, box);
        } else {
            fillPath(node, box);
            strokePath(node, box);
        }
        // Fill and stroke both keep the path, so it is cleared here.
        cairo_new_path(cr_);
        cairo_restore(cr_);
    }

    // Fills the current path, keeping it for the stroke.
    void fillPath(const PathNode& node, const std::optional<Rect>& box) {
        bool separate = false;
        if (node.fill && node.fill->opacity > 0 && setSource(node.fill->paint, node.fill->opacity, box, separate)) {
            cairo_set_fill_rule(cr_, node.fill->rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                          : CAIRO_FILL_RULE_WINDING);
            if (separate) {
                cairo_save(cr_);
                // Clipping to the path and painting at the fill opacity gives a pattern fill that
                // opacity.
                cairo_clip_preserve(cr_);
                cairo_paint_with_alpha(cr_, node.fill->opacity);
                cairo_restore(cr_);
            } else {
                // Preserve keeps the path for the stroke that may follow.
                cairo_fill_preserve(cr_);
            }
        }
    }

    // Strokes the current path, keeping it for the fill.
    void strokePath(const PathNode& node, const std::optional<Rect>& box) {
        bool separate = false;
        if (node.stroke && node.stroke->opacity > 0) {
            const Stroke& s = *node.stroke;
            cairo_set_line_width(cr_, s.width);
            cairo_set_line_cap(cr_, s.cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                                    : s.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                               : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr_, s.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                     : s.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                 : CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(cr_, s.miterLimit);
            // Dash state is set inside drawPath's save, so it ends with this path.
            if (!s.dashes.empty()) cairo_set_dash(cr_, s.dashes.data(), static_cast<int>(s.dashes.size()), s.dashOffset);
            if (setSource(s.paint, s.opacity, box, separate)) {
                if (separate) {
                    // The stroke is drawn whole into a group and faded once, which a pattern
                    // source cannot do itself.
                    cairo_push_group(cr_);
                    cairo_stroke_preserve(cr_);
                    cairo_pop_group_to_source(cr_);
                    cairo_paint_with_alpha(cr_, s.opacity);
                } else {
                    cairo_stroke_preserve(cr_);
                }
            }
        }
    }

    void drawImage(const ImageNode& node) {
        // Clip masks take coverage from shapes only, so images are skipped there, as are empty
        // ones.
        if (clipMode_ || node.image.width <= 0 || node.image.height <= 0) return;
        const int w = static_cast<int>(node.image.width), h = static_cast<int>(node.image.height);
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        // An image cairo cannot hold is skipped without an error.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
        unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            // Source rows are read as tight RGBA, w*4 bytes each.
            const std::uint8_t* src = node.image.pixels.data() + static_cast<std::size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x, src += 4) {
                const unsigned a = src[3];
                // Premultiplies with rounding: c 255 at a 128 gives (32640 + 127) / 255 = 128.
                auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
                // Packed into cairo's native-endian ARGB word, alpha in the top byte.
                row[x] = (a << 24) | (pre(src[0]) << 16) | (pre(src[1]) << 8) | pre(src[2]);
            }
        }
        // The pixels were written directly, so cairo is told the surface changed.
        cairo_surface_mark_dirty(surface.get());
        cairo_save(cr_);
        if (node.clip) {
            // The clip rectangle is in user space, applied before the image is placed.
            cairo_rectangle(cr_, node.clip->x, node.clip->y, node.clip->width, node.clip->height);
            cairo_clip(cr_);
        }
        // Maps image pixels onto drawRect: 200 pixels into 50 units scales by 0.25.
        const Transform place = Transform::translate(node.drawRect.x, node.drawRect.y) *
                                Transform::scale(node.drawRect.width / w, node.drawRect.height / h);
        if (applyTransform(place)) {
            cairo_set_source_surface(cr_, surface.get(), 0, 0);
            // optimizeSpeed samples the nearest pixel; anything else smooths.
            cairo_pattern_set_filter(cairo_get_source(cr_), node.rendering == ImageRendering::optimizeSpeed
                                                                ? CAIRO_FILTER_NEAREST
                                                                : CAIRO_FILTER_GOOD);
            // Filling the image's own pixel rectangle keeps the paint within the image.
            cairo_rectangle(cr_, 0, 0, w, h);
            cairo_fill(cr_);
        }
        cairo_restore(cr_);
    }

    cairo_t* cr_;
    // Device size: the size of mask surfaces and the row count the budget is charged against.
    int width_;
    int height_;
    // Set for clip shapes: paths fill opaque and images are skipped.
    bool clipMode_;
    RenderBudget& budget_;
    RenderTarget target_;
    // Counts nested pattern tiles toward kMaxPatternDepth.
    int patternDepth_;
};

}  // namespace

void renderDocument(const Document& document, cairo_t* cr, int deviceWidth, int deviceHeight, RenderTarget target) {
    // The save and restore leave the caller's context state as it was; the fresh budget makes the
    // limit apply per render.
    cairo_save(cr);
    RenderBudget budget;
    Renderer renderer(cr, deviceWidth, deviceHeight, false, budget, target);
    renderer.drawRoot(document.root);
    cairo_restore(cr);
}

}  // namespace qv::svgdoc
