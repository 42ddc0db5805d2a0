// Path data reading and writing.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <span>

#include "base/svg/number_scanner.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/text_utils.h"

namespace qv::SVGPathGeometry {

namespace {

// Appends the elliptical arc from `start` to `end` as cubic curves of at most a quarter
// turn each, the last ending exactly at `end`.
void appendArc(SVGPath& path, PathPoint start, double rx, double ry, double rotation, bool largeArc, bool sweep,
               PathPoint end) {
    // An arc whose ends coincide draws nothing. The caller still sets its current point to end,
    // which is the same point.
    if (start == end) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // Radii are made positive first, so a negative radius acts as its magnitude. A zero radius on
    // either axis makes the arc a straight line to end.
    if (rx == 0 || ry == 0) {
        path.lineTo(end);
        return;
    }
    // Rotation arrives in degrees. x1p and y1p are half the end-to-start vector, turned into the
    // ellipse's unrotated frame.
    const double phi = rotation * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Endpoint to centre parameterisation.
    const double dx2 = (start.x - end.x) / 2, dy2 = (start.y - end.y) / 2;
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;
    // Radii too small to reach the end point grow until they just do.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // A lambda above 1 means no ellipse with these radii passes through both points. Scaling both
    // radii by sqrt(lambda) gives the smallest one that does. Example: rx = ry = 0.5 from (0,0) to
    // (2,0) gives x1p = -1 and lambda = 4, so the radii become 1 and the arc is a half circle.
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // num can dip just below zero by rounding after the radii were scaled up, so it is clamped.
    // den is zero only when x1p and y1p are both zero.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Of the two centres that fit, equal flags pick the mirrored one. Example: (1,0) to (0,1) with
    // radii 1, largeArc 0 and sweep 1 gives x1p = 0.5, y1p = -0.5 and coef = 1, so the centre is
    // (0,0).
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (start.x + end.x) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (start.y + end.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    // theta1 is the start angle on the radius-scaled ellipse, and delta is the signed sweep,
    // negative without sweep and positive with it. In the example theta1 = 0 and delta = pi/2.
    // With largeArc 1 instead, the centre is (1,1), theta1 = -pi/2, and delta wraps from -pi/2 to
    // 3pi/2.
    const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;

    // The small allowance keeps an exact quarter turn, worked out with rounding, one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    // In the examples, a quarter turn gives one piece and 3pi/2 gives three, each turning by step.
    const double step = delta / pieces;
    // k is the usual cubic factor for an arc of angle step, about 0.5523 for a quarter turn. Each
    // handle is the ellipse tangent scaled by k, so every piece starts and ends tangent to the
    // ellipse.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto onEllipse = [&](double t) {
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        return PathPoint{cosPhi * x - sinPhi * y + cx, sinPhi * x + cosPhi * y + cy};
    };
    auto derivative = [&](double t) {
        const double x = -rx * std::sin(t), y = ry * std::cos(t);
        return PathPoint{cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y};
    };
    double t = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        // Only the last piece snaps to end, so rounding in cos and sin leaves no gap before the
        // next segment.
        const PathPoint p1 = onEllipse(t), p2 = i + 1 == pieces ? end : onEllipse(t2);
        const PathPoint d1 = derivative(t), d2 = derivative(t2);
        path.curveTo({p1.x + k * d1.x, p1.y + k * d1.y}, {p2.x - k * d2.x, p2.y - k * d2.y}, p2);
        t = t2;
    }
}

// Mirrors control through around: control (1,2) around (3,3) gives (5,4).
PathPoint reflected(PathPoint control, PathPoint around) {
    return {2 * around.x - control.x, 2 * around.y - control.y};
}

// Whole hundredths below this survive the division by 100 and a two-decimal print unchanged, so
// they can be written from the integer directly; the print, which dominates writing outlines of
// text, is left to larger values.
constexpr double kExactHundredths = 1e15;

// Prints at most two fraction digits with no trailing zero: -12 gives "-0.12", 250 gives "2.5" and
// 300 gives "3". The magnitude is negated in unsigned arithmetic so the negation cannot overflow.
// 32 bytes hold any value below kExactHundredths together with sign and point.
std::string hundredthsText(long long hundredths) {
    if (hundredths == 0) return "0";
    char text[32];
    char* end = text;
    if (hundredths < 0) *end++ = '-';
    const unsigned long long magnitude = hundredths < 0 ? 0ull - static_cast<unsigned long long>(hundredths)
                                                        : static_cast<unsigned long long>(hundredths);
    end = std::to_chars(end, text + sizeof text, magnitude / 100).ptr;
    if (const unsigned fraction = static_cast<unsigned>(magnitude % 100); fraction != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) *end++ = static_cast<char>('0' + fraction % 10);
    }
    return std::string(text, end);
}

} // namespace

std::optional<SVGPath> parseSVGPathData(std::string_view pathData) {
    SVGPath path;
    NumberScanner in(pathData);
    char command = 0;
    PathPoint current{}, subpathStart{};
    PathPoint lastControl{}; // reflected by S/T
    char previous = 0;       // previous command letter in upper case
    bool started = false;

    while (true) {
        in.skipSpaces();
        if (in.atEnd()) break;
        const char c = in.peek();
        // A letter sets the command. Numbers with no new letter repeat the previous command,
        // except that after M or m they become line-tos, so "M 0 0 10 10" draws a line to (10,10).
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = c;
            in.advance();
        } else if (command == 0 || command == 'z' || command == 'Z') {
            break; // numbers without a command
        } else if (command == 'm') {
            command = 'l'; // implicit lineto after moveto
        } else if (command == 'M') {
            command = 'L';
        }
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        const bool relative = command != upper;
        // Data that does not begin with M or m ends the parse with nothing drawn.
        if (!started && upper != 'M') break;
        auto readNumbers = [&](auto& values) {
            for (double& value : values) {
                auto n = in.number();
                if (!n) return false;
                value = *n;
            }
            return true;
        };
        // Relative values add to current. A leading relative m counts from the origin, because
        // current starts at (0,0).
        auto base = [&](double x, double y) {
            return relative ? PathPoint{current.x + x, current.y + y} : PathPoint{x, y};
        };
        bool ok = true;
        switch (upper) {
        case 'M':
        case 'L': {
            double v[2];
            // A failed read ends the whole parse but keeps every element added before it.
            if (!(ok = readNumbers(v))) break;
            current = base(v[0], v[1]);
            if (upper == 'M') {
                subpathStart = current;
                path.moveTo(current);
                started = true;
            } else {
                path.lineTo(current);
            }
            break;
        }
        case 'H':
        case 'V': {
            double v[1];
            if (!(ok = readNumbers(v))) break;
            if (upper == 'H') current.x = relative ? current.x + v[0] : v[0];
            else current.y = relative ? current.y + v[0] : v[0];
            path.lineTo(current);
            break;
        }
        case 'C':
        case 'S': {
            double v[6];
            // S reads only its last four numbers into v[2] to v[5], because its first control
            // comes from reflection.
            std::span<double> wanted(upper == 'C' ? v : v + 2, upper == 'C' ? 6 : 4);
            if (!(ok = readNumbers(wanted))) break;
            // After C or S, the first control mirrors the last second control through the current
            // point. After any other command it is the current point itself.
            const PathPoint c1 = upper == 'C'                            ? base(v[0], v[1])
                                 : (previous == 'C' || previous == 'S') ? reflected(lastControl, current)
                                                                        : current;
            const PathPoint c2 = base(v[2], v[3]), end = base(v[4], v[5]);
            path.curveTo(c1, c2, end);
            lastControl = c2;
            current = end;
            break;
        }
        case 'Q':
        case 'T': {
            double v[4];
            std::span<double> wanted(upper == 'Q' ? v : v + 2, upper == 'Q' ? 4 : 2);
            if (!(ok = readNumbers(wanted))) break;
            // T works the same way as S, but reflects the previous Q or T control.
            const PathPoint q = upper == 'Q'                            ? base(v[0], v[1])
                                : (previous == 'Q' || previous == 'T') ? reflected(lastControl, current)
                                                                       : current;
            const PathPoint end = base(v[2], v[3]);
            path.quadTo(q, end);
            lastControl = q;
            current = end;
            break;
        }
        case 'A': {
            // Each field is read only if the one before it succeeded, so y alone tells whether all
            // seven arrived.
            auto rx = in.number();
            auto ry = rx ? in.number() : std::nullopt;
            auto rot = ry ? in.number() : std::nullopt;
            auto large = rot ? in.flag() : std::nullopt;
            auto sweep = large ? in.flag() : std::nullopt;
            auto x = sweep ? in.number() : std::nullopt;
            auto y = x ? in.number() : std::nullopt;
            if (!(ok = y.has_value())) break;
            const PathPoint end = base(*x, *y);
            // The arc is stored as cubics, but previous becomes A, so a following S or T takes
            // current as its control instead of reflecting.
            appendArc(path, current, *rx, *ry, *rot, *large, *sweep, end);
            current = end;
            break;
        }
        // Z takes no numbers. Numbers right after it, with no new letter, end the parse through
        // the check above.
        case 'Z':
            path.closeSubpath();
            current = subpathStart;
            break;
        default:
            ok = false;
        }
        if (!ok) break;
        // previous changes only after a complete segment.
        previous = upper;
        in.skipSeparators();
    }
    // Empty data, or data that failed before its first complete move, gives none.
    if (path.empty()) return std::nullopt;
    return path;
}

// Values whose hundredths are below kExactHundredths go through hundredthsText. nearbyint in the
// default rounding mode rounds ties to even, so 0.125 becomes 12 hundredths, printed "0.12". A
// result that rounds to -0 becomes integer 0 and prints "0".
std::string formatNumber(double value) {
    if (!std::isfinite(value)) return "0";
    double scaled = value * 100;
    if (std::fabs(scaled) < kExactHundredths) return hundredthsText(static_cast<long long>(std::nearbyint(scaled)));
    // Larger values are printed with two decimals, then trailing zeros and a bare point are
    // trimmed. If scaling overflowed to infinity, the unscaled value is printed instead.
    std::string text = svgtext::formatFixed2(std::isfinite(scaled) ? std::nearbyint(scaled) / 100 : value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// Each element becomes its letter followed by every point's x and y, with single blanks between
// items. A move, a line and a close give "M 0 0 L 1.5 2 Z".
std::string svgPathData(const SVGPath& path) {
    std::string data;
    auto item = [&](const char* letter, std::initializer_list<PathPoint> points) {
        if (!data.empty()) data += ' ';
        data += letter;
        for (const PathPoint& point : points) {
            data += ' ';
            data += formatNumber(point.x);
            data += ' ';
            data += formatNumber(point.y);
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
