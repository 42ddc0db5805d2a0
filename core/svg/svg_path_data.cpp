// Path data reading and writing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/svg/svg_path_geometry.h"
#include "core/svg/text_utils.h"

namespace qv::SVGPathGeometry {

namespace {

// Reads SVG path data in one pass. The current point and subpath start are kept for relative
// commands. The last control point, with the cubic_ and quadratic_ flags, serves the smooth S and
// T commands, which reflect it.
class PathDataParser {
public:
    explicit PathDataParser(std::string_view text) : text_(text) {}

    // Returns nullopt for blank input, and when no group drew anything. A lone "Z" closes nothing
    // and sets no drawn_ flag, whereas "M1 1" alone yields a path with one move.
    std::optional<SVGPath> parse() {
        skipSeparators();
        if (atEnd()) return std::nullopt;
        while (!atEnd()) {
            unsigned char byte = static_cast<unsigned char>(text_[position_]);
            // Letters are commands. Any other byte continues the previous command with another
            // argument group, so "M0 0 10 10" draws a line to (10, 10).
            if (isCommandByte(byte)) {
                command_ = static_cast<char>(byte);
                ++position_;
                // Z takes no numbers, and clearing command_ means bare numbers after it stop the
                // parse. Resetting the smooth flags makes a following S or T take the current
                // point as its first control.
                if (command_ == 'Z' || command_ == 'z') {
                    path_.closeSubpath();
                    cubic_ = quadratic_ = false;
                    command_ = 0;
                    current_ = subpathStart_;
                    skipSeparators();
                    continue;
                }
                if (!isKnownCommand(command_)) {
                    // An unknown command draws nothing and swallows the byte after it.
                    if (!atEnd()) ++position_;
                    skipSeparators();
                    continue;
                }
            } else if (command_ == 0) {
                break;
            } else if (!isKnownCommand(command_)) {
                ++position_;
                skipSeparators();
                continue;
            }
            // A group short of numbers ends parsing altogether, but earlier groups are kept. For
            // example, "M0 0 L10" returns a path with just the move.
            if (!runGroup()) {
                position_ = text_.size();
                break;
            }
            skipSeparators();
        }
        if (!drawn_) return std::nullopt;
        return path_;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    char command_ = 0;
    PathPoint current_{};
    PathPoint subpathStart_{};
    // The absolute second control of the last cubic, or the control of the last quadratic.
    PathPoint lastControl_{};
    bool cubic_ = false;
    bool quadratic_ = false;
    // Set by any completed group, moves included.
    bool drawn_ = false;
    SVGPath path_;

    bool atEnd() const { return position_ >= text_.size(); }

    static bool isCommandByte(unsigned char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

    static bool isKnownCommand(char command) {
        switch (command) {
        case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': case 'C': case 'c':
        case 'S': case 's': case 'Q': case 'q': case 'T': case 't': case 'A': case 'a':
            return true;
        default:
            return false;
        }
    }

    // Only space, tab, LF, CR and comma count as separators.
    void skipSeparators() {
        while (!atEnd()) {
            char c = text_[position_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ',') break;
            ++position_;
        }
    }

    bool isDigit(std::size_t at) const { return at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; }

    // Scans an optional sign, digits and an optional fraction, and needs at least one digit. So
    // "-1-2" reads -1 and then -2, and "1.5.5" reads 1.5 and then .5. An exponent is taken only
    // when digits follow it, so in "1e" the e is left to be read as a letter. The position
    // advances only when a value is returned.
    std::optional<double> readNumber() {
        skipSeparators();
        if (atEnd()) return std::nullopt;
        std::size_t start = position_;
        std::size_t at = position_;
        if (text_[at] == '+' || text_[at] == '-') ++at;
        bool digits = false;
        while (isDigit(at)) {
            ++at;
            digits = true;
        }
        if (at < text_.size() && text_[at] == '.') {
            ++at;
            while (isDigit(at)) {
                ++at;
                digits = true;
            }
        }
        if (!digits) return std::nullopt;
        if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
            std::size_t exponent = at + 1;
            if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
            if (isDigit(exponent)) {
                while (isDigit(exponent)) ++exponent;
                at = exponent;
            }
        }
        auto value = svgtext::parseFiniteNumber(text_.substr(start, at - start));
        if (!value) return std::nullopt;
        position_ = at;
        return value;
    }

    // A flag is a single 0 or 1 byte rather than a number, so packed flags work. For example, "A5
    // 5 0 1120 20" reads flags 1 and 1 and then the end point (20, 20).
    std::optional<bool> readFlag() {
        skipSeparators();
        if (atEnd()) return std::nullopt;
        char c = text_[position_];
        if (c != '0' && c != '1') return std::nullopt;
        ++position_;
        return c == '1';
    }

    // Reads `count` numbers; false (and nothing consumed that matters) when one is missing.
    bool readNumbers(double* values, int count) {
        for (int i = 0; i < count; ++i) {
            auto value = readNumber();
            if (!value) return false;
            values[i] = *value;
        }
        return true;
    }

    // Consumes one argument group for command_. Relative offsets are the current point at the
    // start of the group, so "l10 0 10 0" ends at (20, 0).
    bool runGroup() {
        bool relative = command_ >= 'a' && command_ <= 'z';
        double ox = relative ? current_.x : 0;
        double oy = relative ? current_.y : 0;
        char upper = static_cast<char>(relative ? command_ - 'a' + 'A' : command_);
        double v[7];
        switch (upper) {
        case 'M': {
            if (!readNumbers(v, 2)) return false;
            current_ = subpathStart_ = {v[0] + ox, v[1] + oy};
            path_.moveTo(current_);
            // After a move, further pairs in the same run are lines, relative or absolute to match
            // the move.
            command_ = relative ? 'l' : 'L';
            cubic_ = quadratic_ = false;
            break;
        }
        case 'L':
        case 'H':
        case 'V': {
            int count = upper == 'L' ? 2 : 1;
            if (!readNumbers(v, count)) return false;
            if (upper == 'L') current_ = {v[0] + ox, v[1] + oy};
            // H keeps y and V keeps x. The relative offset applies only to the axis given.
            if (upper == 'H') current_ = {v[0] + ox, current_.y};
            if (upper == 'V') current_ = {current_.x, v[0] + oy};
            path_.lineTo(current_);
            cubic_ = quadratic_ = false;
            break;
        }
        case 'C':
        case 'S': {
            PathPoint control1;
            if (upper == 'C') {
                if (!readNumbers(v, 6)) return false;
                control1 = {v[0] + ox, v[1] + oy};
            } else {
                // S reads four numbers into v[2..5], so control2 and the end share C's code. The
                // first control reflects the previous cubic's second control through the current
                // point, or is the current point after any other command. For example, previous
                // control (8, 10) and current point (10, 10) give (12, 10).
                if (!readNumbers(v + 2, 4)) return false;
                control1 = cubic_ ? reflected() : current_;
            }
            PathPoint control2{v[2] + ox, v[3] + oy};
            PathPoint end{v[4] + ox, v[5] + oy};
            path_.curveTo(control1, control2, end);
            lastControl_ = control2;
            current_ = end;
            cubic_ = true;
            quadratic_ = false;
            break;
        }
        case 'Q':
        case 'T': {
            PathPoint control;
            PathPoint end;
            if (upper == 'Q') {
                if (!readNumbers(v, 4)) return false;
                control = {v[0] + ox, v[1] + oy};
                end = {v[2] + ox, v[3] + oy};
            } else {
                if (!readNumbers(v, 2)) return false;
                // T reflects the previous quadratic's control in the same way, or uses the current
                // point.
                control = quadratic_ ? reflected() : current_;
                end = {v[0] + ox, v[1] + oy};
            }
            path_.quadTo(control, end);
            lastControl_ = control;
            current_ = end;
            quadratic_ = true;
            cubic_ = false;
            break;
        }
        case 'A': {
            // The radii and rotation go into v[0..2], the two flags follow, and the end point goes
            // into v[5..6].
            if (!readNumbers(v, 3)) return false;
            auto largeArc = readFlag();
            if (!largeArc) return false;
            auto sweep = readFlag();
            if (!sweep) return false;
            if (!readNumbers(v + 5, 2)) return false;
            PathPoint end{v[5] + ox, v[6] + oy};
            appendSVGArc(path_, current_, end, v[0], v[1], v[2], *largeArc, *sweep);
            current_ = end;
            cubic_ = quadratic_ = false;
            break;
        }
        default:
            return false;
        }
        drawn_ = true;
        return true;
    }

    // The mirror of lastControl_ through the current point: 2·current - lastControl.
    PathPoint reflected() const { return {2 * current_.x - lastControl_.x, 2 * current_.y - lastControl_.y}; }

    // Gives the signed angle from u to v, with the sign taken from the cross product. The length
    // product is floored at 1e-12 so that a zero vector cannot divide by zero.
    static double vecAngle(double ux, double uy, double vx, double vy) {
        double dot = ux * vx + uy * vy;
        double length = std::max(std::hypot(ux, uy) * std::hypot(vx, vy), 1e-12);
        double angle = std::acos(std::clamp(dot / length, -1.0, 1.0));
        return ux * vy < uy * vx ? -angle : angle;
    }

    static void appendSVGArc(SVGPath& path, PathPoint from, PathPoint to, double rx, double ry,
                             double xAxisRotationDegrees, bool largeArc, bool sweep) {
        // Coincident endpoints draw nothing, and a near-zero radius draws a straight line instead.
        if (std::hypot(to.x - from.x, to.y - from.y) < 1e-6) return;
        if (std::fabs(rx) <= 1e-6 || std::fabs(ry) <= 1e-6) {
            path.lineTo(to);
            return;
        }
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        double phi = xAxisRotationDegrees * std::numbers::pi / 180.0;
        double cosPhi = std::cos(phi);
        double sinPhi = std::sin(phi);
        // Rotates half the chord into the ellipse's own axes, where the centre is solved.
        double dx = (from.x - to.x) / 2;
        double dy = (from.y - to.y) / 2;
        double x1 = cosPhi * dx + sinPhi * dy;
        double y1 = cosPhi * dy - sinPhi * dx;
        double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Radii too small to span the chord are scaled up together until the ellipse just fits.
        // For example, from (0, 0) to (10, 0) with radii 1 gives lambda = 25, radii become 5, num
        // is 0, and the centre is the midpoint (5, 0): a half circle.
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        double num = std::max(rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1, 0.0);
        double den = std::max(rx * rx * y1 * y1 + ry * ry * x1 * x1, 1e-12);
        // Of the two possible centres, the flags pick the one whose arc has the requested size and
        // direction.
        double k = (largeArc == sweep ? -1.0 : 1.0) * std::sqrt(num / den);
        double cxp = k * rx * y1 / ry;
        double cyp = -k * ry * x1 / rx;
        double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
        double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;
        double theta1 = vecAngle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
        double delta = vecAngle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
        // Brings delta to the sign that sweep asks for, adding or removing one full turn.
        if (sweep && delta < 0) delta += 2 * std::numbers::pi;
        if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
        // Splits the arc into pieces of at most a quarter turn. A half turn gives 2 segments and a
        // near-full turn gives 4.
        int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2))));
        double step = delta / segments;
        // The cubic handle length on a unit circle for this step. A quarter turn gives about
        // 0.5523, matching the kappa used for ellipses.
        double t = 4.0 / 3.0 * std::tan(step / 4);
        auto map = [&](double u, double v) {
            return PathPoint{cx + cosPhi * rx * u - sinPhi * ry * v, cy + sinPhi * rx * u + cosPhi * ry * v};
        };
        for (int j = 0; j < segments; ++j) {
            double a1 = theta1 + j * step;
            double a2 = a1 + step;
            PathPoint control1 = map(std::cos(a1) - t * std::sin(a1), std::sin(a1) + t * std::cos(a1));
            PathPoint control2 = map(std::cos(a2) + t * std::sin(a2), std::sin(a2) - t * std::cos(a2));
            // The last segment ends exactly on `to`, so rounding in cos and sin cannot leave the
            // current point off the arc's end.
            PathPoint end = j == segments - 1 ? to : map(std::cos(a2), std::sin(a2));
            path.curveTo(control1, control2, end);
        }
    }
};

} // namespace

std::optional<SVGPath> parseSVGPathData(std::string_view pathData) { return PathDataParser(pathData).parse(); }

// Non-finite input gives "0". Other values are rounded to hundredths, so 3.456 becomes 3.46.
// nearbyint uses the current rounding mode, so by default 0.125 gives 12.5, then 12, then 0.12.
// When ×100 overflows, the value goes through unrounded.
std::string formatNumber(double value) {
    if (!std::isfinite(value)) return "0";
    double scaled = value * 100;
    double rounded = std::isfinite(scaled) ? std::nearbyint(scaled) / 100 : value;
    // After rounding, anything this small is zero. Setting it to +0 also removes a negative zero.
    if (std::fabs(rounded) < 0.005) rounded = 0;
    std::string text = svgtext::formatFixed2(rounded);
    // Trailing zeros after a point are trimmed, and then a bare trailing point is removed too.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0" || text.empty()) return "0";
    return text;
}

// Writes every element as an absolute command letter followed by space-separated coordinates, with
// elements separated by single spaces. For example, a move to (1, 2), a line to (3.456, 4) and a
// close give "M 1 2 L 3.46 4 Z".
std::string svgPathData(const SVGPath& path) {
    std::string data;
    auto item = [&](const char* letter, std::initializer_list<PathPoint> points) {
        if (!data.empty()) data += ' ';
        data += letter;
        for (const PathPoint& point : points) {
            data += ' ' + formatNumber(point.x) + ' ' + formatNumber(point.y);
        }
    };
    for (const SVGPath::Element& element : path.elements()) {
        const auto& p = element.points;
        switch (element.kind) {
        case SVGPath::Kind::MoveTo: item("M", {p[0]}); break;
        case SVGPath::Kind::LineTo: item("L", {p[0]}); break;
        case SVGPath::Kind::QuadCurveTo: item("Q", {p[0], p[1]}); break;
        case SVGPath::Kind::CurveTo: item("C", {p[0], p[1], p[2]}); break;
        case SVGPath::Kind::CloseSubpath: item("Z", {}); break;
        }
    }
    return data;
}

} // namespace qv::SVGPathGeometry
