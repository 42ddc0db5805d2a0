// Shows a window and, once the listener on the accessibility bus is ready (the file given as the
// first argument exists), announces one message per priority, a moment apart, then ends.
//
//     qv_announcer_probe <ready-file>
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/views/accessibility_theme.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 64;
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Quorvel"));
    window.resize(320, 120);
    window.show();
    const std::filesystem::path ready = argv[1];
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(ready); }, 30000))
        return 1;
    QTest::qWait(500);
    using qv::app::AnnouncementPriority;
    for (const auto& [text, priority] : {std::pair{"Copied SVG to the clipboard", AnnouncementPriority::low},
                                         std::pair{"Finished tracing drawn, 99 percent match", AnnouncementPriority::medium},
                                         std::pair{"Trace failed: the image could not be read", AnnouncementPriority::high}}) {
        qv::app::AccessibleAnnouncer::announce(QString::fromUtf8(text), priority);
        QTest::qWait(700);
    }
    QTest::qWait(1000);
    return 0;
}
