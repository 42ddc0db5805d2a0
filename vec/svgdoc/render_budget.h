#pragma once
// Bounds what one render may ask of the rasteriser. Filling a path costs cairo a pass over the
// edges every scanline meets and, where edges cross one another, a reordering per crossing;
// stroking costs the same over the outline of every dash piece. A self-crossing path of many
// segments, or fine dashes along a long path, would cost minutes, so each path's work is
// estimated in device space before it is drawn and the render stops once the total passes a
// fixed budget. Documents that draw what they mean stay far below it.

#include <stdexcept>
#include <vector>

#include "vec/svgdoc/document.h"

namespace qv::svgdoc {

class RenderTooComplex : public std::runtime_error {
public:
    RenderTooComplex() : std::runtime_error("too complex to render") {}
};

class RenderBudget {
public:
    // Charges filling `path` (in user space, `toDevice` mapping it onto a target `rows` device
    // rows high); throws RenderTooComplex once the render's work passes the budget.
    void chargeFill(const PathData& path, const Transform& toDevice, int rows);
    // The same for stroking it: every dash piece is an outline of its own.
    void chargeStroke(const PathData& path, const Transform& toDevice, int rows, const Stroke& stroke);

    double spent() const { return spent_; }

private:
    struct Edge {
        double x0, y0, x1, y1;  // device space, y0 <= y1
        double userLength;
    };

    // Fills edges_; user-space lengths only for strokes, whose dashes are measured in them.
    void flatten(const PathData& path, const Transform& toDevice, bool forStroke);
    void chargeScanlines(int rows, double widen, double weight);
    void charge(double work);

    double spent_ = 0;
    double pieces_ = 0;
    // Reused from path to path: a render measures thousands of them.
    std::vector<Edge> edges_;
    std::vector<std::size_t> rowStarts_, nextInRow_, byRow_, active_;
    std::vector<std::pair<double, double>> ends_;
    std::vector<double> bottoms_, scratch_;
};

}  // namespace qv::svgdoc
