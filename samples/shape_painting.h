#pragma once
// Flat-colour drawing for the bundled sample pictures: shapes are inside-tests in units of the
// image's width (x from 0 to 1, y from 0 to height / width), each with the box it stays inside,
// painted with coverage from sixteen samples a pixel.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/imaging/rgba_image.h"

namespace qv::samples {

struct Colour {
    double r, g, b;       // 0 to 255
    double opacity = 1.0;  // 0 to 1
};

struct Shape {
    std::function<bool(double x, double y)> contains;
    double left, top, right, bottom;
};

Shape disc(double cx, double cy, double radius);
Shape ellipse(double cx, double cy, double rx, double ry);
Shape ring(double cx, double cy, double radius, double width);
// A stroke along a circular arc (angles in radians, y down), with round ends.
Shape arcStroke(double cx, double cy, double radius, double from, double to, double width);
Shape roundedRect(double x, double y, double width, double height, double radius);
// A straight stroke with round ends.
Shape segment(double x0, double y0, double x1, double y1, double width);
// A closed polygon, filled by the even-odd rule.
Shape polygon(std::vector<std::pair<double, double>> corners);
// A five-pointed star, one point up.
Shape star(double cx, double cy, double outer, double inner);

RGBAImage blankImage(std::int64_t width, std::int64_t height);
void paint(RGBAImage& image, const Shape& shape, Colour colour);

}  // namespace qv::samples
