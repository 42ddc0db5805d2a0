#pragma once
// Saving a result as a vector PDF: the SVG drawn by our renderer onto a page of the source's pixel
// size in points (each side at least 64), then offered in a save panel.

#include <cstdint>
#include <functional>
#include <string>

#include "app/services/desktop_outcomes.h"

namespace qv::app {

class VectorPDFExport {
  public:
    virtual ~VectorPDFExport() = default;

    // Returns at once; `completion` runs once, later, on the main thread: saved, cancelled, or
    // failed with the renderer's or the file system's message (nothing is written then).
    virtual void exportVectorPDF(const std::string& svgText, std::int64_t origWidth, std::int64_t origHeight,
                                 const std::string& defaultName, std::function<void(SaveResult)> completion) = 0;
};

}  // namespace qv::app
