/*
 * Turns clipboard contents into an image the studio can open, and builds the two kinds of
 * clipboard entry the studio writes. takeClipboardImage prefers a copied local image file, then
 * raster data found by rasterImage, which pngOf encodes to PNG before it is written as a new
 * private file. designToolMimeData and secretTextMimeData each build a fresh QMimeData owned by
 * the caller.
 */
#include "app/services/desktop/clipboard_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "base/files/private_images.h"
#include "base/imaging/image_codec.h"
#include "base/strings/strings.h"
#include "services/batch/batch_discovery.h"

namespace qv::app {

namespace {

constexpr const char* kSVGType = "image/svg+xml";

bool isImageFile(const std::filesystem::path& file) {
    // The extension is lower-cased and its leading dot dropped before the lookup, so photo.JPG
    // matches jpg; a name with no extension, or with only a dot, is never an image.
    const std::string extension = strings::toLower(file.extension().string());
    return extension.size() > 1 && std::ranges::find(BatchRunner::kSupportedImageExtensions,
                                                     std::string_view(extension).substr(1)) !=
                                       BatchRunner::kSupportedImageExtensions.end();
}

// The clipboard's raster image: what Qt decodes for it, else the first image type that decodes.
// SVG is drawing text, not a picture to trace, and is left alone. `offered` tells whether any
// raster image type was there at all.
QImage rasterImage(const QMimeData& data, bool& offered) {
    // hasImage covers what Qt decodes itself; when that comes back null, the loop tries the other
    // image/ types in order and stops at the first that loads.
    offered = data.hasImage();
    QImage image = offered ? qvariant_cast<QImage>(data.imageData()) : QImage();
    for (const QString& format : data.formats()) {
        if (!image.isNull())
            break;
        if (!format.startsWith("image/") || format == kSVGType)
            continue;
        // Any non-SVG image/ type counts as offered even when it then fails to decode, which is
        // what leads to the refusal message.
        offered = true;
        image.loadFromData(data.data(format));
    }
    return image;
}

std::vector<std::uint8_t> pngOf(const QImage& image) {
    // Converted to RGBA8888 so a row is width × 4 bytes; rows are copied one at a time because a
    // QImage's scan lines may be padded beyond that.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    RGBAImage pixels;
    pixels.width = rgba.width();
    pixels.height = rgba.height();
    pixels.pixels.resize(static_cast<std::size_t>(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        std::copy_n(rgba.constScanLine(y), std::size_t(rgba.width()) * 4,
                    pixels.pixels.data() + std::size_t(y) * rgba.width() * 4);
    }
    return ImageCodec::encodePNG(pixels);
}

}  // namespace

IncomingImage takeClipboardImage(const QMimeData* data) {
    if (!data)
        return IncomingImage::none();
    // Copied files win over image data; only the first local file with an image extension is used.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && isImageFile(url.toLocalFile().toStdString()))
            return IncomingImage::at(url.toLocalFile().toStdString());
    }
    bool offered = false;
    const QImage image = rasterImage(*data, offered);
    // No raster type at all means the clipboard held something else, which is not an error.
    if (!offered)
        return IncomingImage::none();
    if (image.isNull())
        return IncomingImage::refused("The image on the clipboard could not be read.");
    try {
        // A failure to write the PNG is caught below and turned into a refusal with the error's
        // text.
        return IncomingImage::at(PrivateImages::writeNew("quorvel-paste-", pngOf(image)));
    } catch (const std::exception& error) {
        return IncomingImage::refused(std::string("Could not keep the pasted image: ") + error.what());
    }
}

std::unique_ptr<QMimeData> designToolMimeData(const std::string& svgText) {
    auto data = std::make_unique<QMimeData>();
    data->setData(kSVGType, QByteArray::fromStdString(svgText));
    // The same SVG also goes as plain text, so the entry pastes into text fields.
    data->setText(QString::fromStdString(svgText));
    return data;
}

std::unique_ptr<QMimeData> secretTextMimeData(const std::string& secret) {
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(secret));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

}  // namespace qv::app
