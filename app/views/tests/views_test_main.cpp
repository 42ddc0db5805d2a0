// The views' tests need an application object, and the canvas scheme must be known before it
// exists, as in the studio itself.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/views/canvas_scheme.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qv::app::registerCanvasScheme();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
