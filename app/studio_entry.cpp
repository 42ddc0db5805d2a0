#include <type_traits>

#include <QApplication>
#include <QMainWindow>

#include "app/views/canvas_scheme.h"
#include "app/views/svg_web_canvas_view.h"
#include "cli/studio_module.h"

namespace {

// The main window's first size.
constexpr int kMainWindowWidth = 1320;
constexpr int kMainWindowHeight = 800;

}  // namespace

extern "C" __attribute__((visibility("default"))) int qv_studio_main(int argc, char** argv) {
    qv::app::registerCanvasScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.setCentralWidget(new qv::app::SVGWebCanvasView);
    window.resize(kMainWindowWidth, kMainWindowHeight);
    window.show();
    return QApplication::exec();
}

static_assert(std::is_same_v<decltype(&qv_studio_main), qv::cli::StudioEntry>,
              "the executable calls the entry through this type");
