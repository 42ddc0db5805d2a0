#include "vec/svgdoc/path_data_parser.h"

#include <cctype>
#include <cmath>
#include <numbers>

#include "vec/svgdoc/number_scanner.h"

namespace qv::svgdoc {

void appendArc(PathData& path, double rx, double ry, double rotation, bool largeArc, bool sweep, Point end) {
    const Point start = path.currentPoint();
    if (start == end) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(end);
        return;
    }
    const double phi = rotation * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Endpoint to centre parameterisation.
    const double dx2 = (start.x - end.x) / 2, dy2 = (start.y - end.y) / 2;
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (start.x + end.x) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (start.y + end.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;

    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto onEllipse = [&](double t) {
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        return Point{cosPhi * x - sinPhi * y + cx, sinPhi * x + cosPhi * y + cy};
    };
    auto derivative = [&](double t) {
        const double x = -rx * std::sin(t), y = ry * std::cos(t);
        return Point{cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y};
    };
    double t = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        const Point p1 = onEllipse(t), p2 = i + 1 == pieces ? end : onEllipse(t2);
        const Point d1 = derivative(t), d2 = derivative(t2);
        path.cubicTo({p1.x + k * d1.x, p1.y + k * d1.y}, {p2.x - k * d2.x, p2.y - k * d2.y}, p2);
        t = t2;
    }
}

PathData parsePathData(std::string_view d) {
    PathData path;
    NumberScanner in(d);
    char command = 0;
    Point current{}, subpathStart{};
    Point lastControl{};  // reflected by S/T
    char previous = 0;    // previous command letter in upper case
    bool started = false;

    while (true) {
        in.skipSpaces();
        if (in.atEnd()) break;
        const char c = in.peek();
        if (std::isalpha(static_cast<unsigned char>(c))) {
            command = c;
            in.advance();
        } else if (command == 0 || command == 'z' || command == 'Z') {
            break;  // numbers without a command
        } else if (command == 'm') {
            command = 'l';  // implicit lineto after moveto
        } else if (command == 'M') {
            command = 'L';
        }
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        const bool relative = command != upper;
        if (!started && upper != 'M') break;
        auto num = [&]() { return in.number(); };
        auto readNumbers = [&](auto& values) {
            for (double& value : values) {
                auto n = num();
                if (!n) return false;
                value = *n;
            }
            return true;
        };
        auto base = [&](double x, double y) {
            return relative ? Point{current.x + x, current.y + y} : Point{x, y};
        };
        bool ok = true;
        switch (upper) {
            case 'M': {
                auto x = num(), y = x ? num() : std::nullopt;
                if (!y) { ok = false; break; }
                current = subpathStart = base(*x, *y);
                path.moveTo(current);
                started = true;
                break;
            }
            case 'L': {
                auto x = num(), y = x ? num() : std::nullopt;
                if (!y) { ok = false; break; }
                current = base(*x, *y);
                path.lineTo(current);
                break;
            }
            case 'H': {
                auto x = num();
                if (!x) { ok = false; break; }
                current = {relative ? current.x + *x : *x, current.y};
                path.lineTo(current);
                break;
            }
            case 'V': {
                auto y = num();
                if (!y) { ok = false; break; }
                current = {current.x, relative ? current.y + *y : *y};
                path.lineTo(current);
                break;
            }
            case 'C': {
                double v[6];
                if (!readNumbers(v)) { ok = false; break; }
                const Point c1 = base(v[0], v[1]), c2 = base(v[2], v[3]), end = base(v[4], v[5]);
                path.cubicTo(c1, c2, end);
                lastControl = c2;
                current = end;
                break;
            }
            case 'S': {
                double v[4];
                if (!readNumbers(v)) { ok = false; break; }
                const Point c1 = (previous == 'C' || previous == 'S')
                                     ? Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                                     : current;
                const Point c2 = base(v[0], v[1]), end = base(v[2], v[3]);
                path.cubicTo(c1, c2, end);
                lastControl = c2;
                current = end;
                break;
            }
            case 'Q': {
                double v[4];
                if (!readNumbers(v)) { ok = false; break; }
                const Point q = base(v[0], v[1]), end = base(v[2], v[3]);
                path.quadTo(q, end);
                lastControl = q;
                current = end;
                break;
            }
            case 'T': {
                auto x = num(), y = x ? num() : std::nullopt;
                if (!y) { ok = false; break; }
                const Point q = (previous == 'Q' || previous == 'T')
                                    ? Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                                    : current;
                const Point end = base(*x, *y);
                path.quadTo(q, end);
                lastControl = q;
                current = end;
                break;
            }
            case 'A': {
                auto rx = num();
                auto ry = rx ? num() : std::nullopt;
                auto rot = ry ? num() : std::nullopt;
                auto large = rot ? in.flag() : std::nullopt;
                auto sweep = large ? in.flag() : std::nullopt;
                auto x = sweep ? num() : std::nullopt;
                auto y = x ? num() : std::nullopt;
                if (!y) { ok = false; break; }
                const Point end = base(*x, *y);
                appendArc(path, *rx, *ry, *rot, *large, *sweep, end);
                current = end;
                break;
            }
            case 'Z':
                path.close();
                current = subpathStart;
                break;
            default:
                ok = false;
        }
        if (!ok) break;
        previous = upper;
        in.skipSeparators();
    }
    return path;
}

}  // namespace qv::svgdoc
