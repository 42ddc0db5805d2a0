/*
 * Renders SVG text to PDF bytes on Qt's global thread pool, then posts back to the application
 * object's thread, where a render failure is reported or the desktop save panel is run with the
 * bytes. Both sides are raised to at least kMinVectorPDFSide first, so 20 × 500 becomes 64 × 500.
 */
#include "app/services/desktop/desktop_vector_pdf_export.h"

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::app {

void DesktopVectorPDFExport::exportVectorPDF(const std::string& svgText, std::int64_t origWidth,
                                             std::int64_t origHeight, const std::string& defaultName,
                                             std::function<void(SaveResult)> completion) {
    const std::int64_t width = std::max(kMinVectorPDFSide, origWidth);
    const std::int64_t height = std::max(kMinVectorPDFSide, origHeight);
    // The lambda copies this pointer rather than this, so nothing of the export object is read
    // once the work runs.
    DesktopIntegrations* desktop = &desktop_;
    QThreadPool::globalInstance()->start([=, completion = std::move(completion)] {
        // The page's bytes, or the renderer's refusal: computed here, reported on the main thread.
        auto pdf = std::make_shared<std::vector<std::uint8_t>>();
        std::string failure;
        try {
            *pdf = FerroxVecBridge::renderSVGPDF(svgText, width, height);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Queued to the application object, so the completion and the save dialog run on its
        // thread, never on a pool thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
            if (!failure.empty()) {
                completion(SaveResult::failed(failure));
                return;
            }
            completion(desktop->saveDataPanel(*pdf, defaultName, {{"PDF document", "pdf"}}));
        }, Qt::QueuedConnection);
    });
}

}  // namespace qv::app
