#pragma once
// The picture the shell's on-screen tests hand the studio: a red block on white, easy to find in
// a capture and in a rendering of its trace.

#include <filesystem>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace qv::app::testing {

inline const QColor kDrawnRed(220, 30, 40);
// The block is 180 by 100 pixels of the 240 by 160 picture.
inline constexpr int kDrawnBlockPixels = 180 * 100;

inline std::filesystem::path writeDrawnPicture(const std::filesystem::path& file) {
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(30, 30, 180, 100), kDrawnRed);
    image.save(QString::fromStdString(file.string()), "PNG");
    return file;
}

}  // namespace qv::app::testing
