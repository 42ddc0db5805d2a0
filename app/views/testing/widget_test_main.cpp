// The widget tests need an application object with widgets; they run offscreen unless the test
// environment names a platform, and offscreen says at every window that it cannot do what only a
// real window system does.
#include <cstdio>

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

namespace {

QtMessageHandler standardHandler = nullptr;

void quietOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    if (standardHandler)
        standardHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    standardHandler = qInstallMessageHandler(quietOffscreenNotices);
    // Listing the tests, as ctest does to find them, needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The bundled test fonts, at the size of a desktop's interface text, whatever the machine has.
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    return RUN_ALL_TESTS();
}
