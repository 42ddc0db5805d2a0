// Shows a window and, once the listener on the accessibility bus is ready (the first file
// exists), announces one message per priority, a moment apart, round after round until the
// listener has heard them all (the second file exists): the listener's registration reaches the
// bus a while after it says it is ready.
//
//     qv_announcer_probe <ready-file> <done-file>
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/views/accessibility_theme.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 64;
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Quorvel"));
    window.resize(320, 120);
    window.show();
    const std::filesystem::path ready = argv[1];
    const std::filesystem::path done = argv[2];
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(ready); }, 30000))
        return 1;
    using qv::app::AnnouncementPriority;
    const std::pair<const char*, AnnouncementPriority> messages[] = {
        {"Copied SVG to the clipboard", AnnouncementPriority::low},
        {"Finished tracing drawn, 99 percent match", AnnouncementPriority::medium},
        {"Trace failed: the image could not be read", AnnouncementPriority::high}};
    for (int round = 0; round < 20 && !std::filesystem::exists(done); ++round)
        for (const auto& [text, priority] : messages) {
            qv::app::AccessibleAnnouncer::announce(QString::fromUtf8(text), priority);
            QTest::qWait(500);
        }
    return 0;
}
