#pragma once
// A DXF drawing and its ASCII writer, R12 (AC1009) or R2000 (AC1015). R2000 readers check
// structure, so that release carries handles, owners, subclass markers, the symbol tables
// and the root dictionary; R12 needs none of them. Numbers are written in the C locale and
// every line ends in CR LF.

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qv::fabrication {

enum class DxfRelease { r12, r2000 };

struct DxfPoint {
    double x = 0, y = 0, z = 0;
};

struct DxfLwPolyline {  // R2000
    std::vector<DxfPoint> vertices;
    bool closed = false;
};

struct DxfPolyline {  // R12: POLYLINE with VERTEX entities
    std::vector<DxfPoint> vertices;
    bool closed = false;
};

struct DxfSpline {  // R2000
    int degree = 3;
    bool closed = false;
    std::vector<double> knots;
    std::vector<DxfPoint> control_points;
};

struct DxfEntity {
    std::string layer;
    int color = 7;
    std::variant<DxfLwPolyline, DxfPolyline, DxfSpline> geometry;
};

struct DxfLayer {
    std::string name;
    int color = 7;
};

struct DxfDrawing {
    DxfRelease release = DxfRelease::r2000;
    int insunits = 4;     // millimetres
    int measurement = 1;  // metric
    DxfPoint extmin;
    DxfPoint extmax;
    std::vector<DxfLayer> layers;  // besides the default layer "0"
    std::vector<DxfEntity> entities;
};

// Throws DxfWriteError when an entity does not exist in the release or a number is not
// finite. R12 has no $INSUNITS or $MEASUREMENT, so they are written only for R2000.
std::string dxf_write(const DxfDrawing& drawing);

class DxfWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace qv::fabrication
