#pragma once
// The vector PDF export: our renderer draws the page on a worker thread, then the save panel of
// the desktop integrations offers it on the main thread.

#include "app/services/desktop_integrations.h"
#include "app/services/vector_pdf_export.h"

namespace qv::app {

// A page is never smaller than this many points a side, however small the source.
inline constexpr std::int64_t kMinVectorPDFSide = 64;

class DesktopVectorPDFExport final : public VectorPDFExport {
  public:
    // The integrations must outlive every export started through this object.
    explicit DesktopVectorPDFExport(DesktopIntegrations& desktop) : desktop_(desktop) {}

    void exportVectorPDF(const std::string& svgText, std::int64_t origWidth, std::int64_t origHeight,
                         const std::string& defaultName, std::function<void(SaveResult)> completion) override;

  private:
    DesktopIntegrations& desktop_;
};

}  // namespace qv::app
