#include "app/views/window/window_drop.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace qv::app {
namespace {

// Encoded image types a drag may carry, in order of preference; the view model reads them all.
constexpr const char* kImageTypes[] = {"image/png", "image/jpeg", "image/webp", "image/tiff", "image/bmp"};

std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
    return {data.begin(), data.end()};
}

std::vector<std::uint8_t> encodedImage(const QMimeData& data) {
    for (const char* type : kImageTypes) {
        const QByteArray bytes = data.data(QLatin1String(type));
        if (!bytes.isEmpty())
            return bytesOf(bytes);
    }
    // Only a decoded picture (from another application's memory): hand it over as a PNG.
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG"))
            return bytesOf(png);
    }
    return {};
}

}  // namespace

DropContents dropContents(const QMimeData& data) {
    DropContents contents;
    if (data.hasUrls())
        for (const QUrl& url : data.urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                contents.files.emplace_back(url.toLocalFile().toStdString());
    if (contents.files.empty())
        contents.imageData = encodedImage(data);
    return contents;
}

}  // namespace qv::app
