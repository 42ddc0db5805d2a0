// Writes the studio's launcher files into a folder: the icon drawn from the brand mark and the
// desktop entry that starts the given program with the opened files.
//
//     qv_studio_launcher_files <program> <folder>
#include <cstdio>

#include <QApplication>

#include "app/shell/studio_icon.h"
#include "base/files/atomic_file.h"
#include "cli/studio_launcher.h"

namespace {

// The largest size desktops draw an application icon at without a scalable one.
constexpr int kIconPixels = 256;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: qv_studio_launcher_files <program> <folder>\n", stderr);
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path program = std::filesystem::absolute(argv[1]);
    const std::filesystem::path folder = argv[2];
    const std::filesystem::path icon = folder / qv::StudioLauncher::kIconFileName;
    if (!qv::app::studioIconImage(kIconPixels).save(QString::fromStdString(icon.string()), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", icon.c_str());
        return 1;
    }
    qv::Files::writeFileAtomically(folder / qv::StudioLauncher::kDesktopFileName,
                                   qv::StudioLauncher::desktopEntry(program, icon));
    return 0;
}
