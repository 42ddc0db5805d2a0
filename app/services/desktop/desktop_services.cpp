/*
 * Implements the desktop integrations over Qt: file dialogs for opening images, choosing a folder
 * and saving bytes, the system clipboard, screen capture and showing a file in the file manager.
 * Each dialog is built here but run through seams_.runDialog, and the file manager is reached
 * through seams_.showItems and seams_.openUrl, so tests can replace what DesktopSeams::system
 * wires to the real desktop. Clipboard work is handed to clipboard_image's functions and capture
 * to captureScreenRegion.
 */
#include "app/services/desktop/desktop_services.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>

#include "app/services/desktop/clipboard_image.h"
#include "app/services/desktop/screen_capture.h"
#include "base/files/atomic_file.h"

namespace qv::app {

namespace fs = std::filesystem;

namespace {

// The open panel's filter. Qt matches the patterns in the case they are written, and cameras
// and older programs write upper-case extensions.
const QStringList kImageFilters{
    "Images (*.png *.jpg *.jpeg *.webp *.tif *.tiff *.bmp *.PNG *.JPG *.JPEG *.WEBP *.TIF *.TIFF *.BMP)",
    "PNG (*.png *.PNG)", "JPEG (*.jpg *.jpeg *.JPG *.JPEG)", "WebP (*.webp *.WEBP)",
    "TIFF (*.tif *.tiff *.TIF *.TIFF)", "BMP (*.bmp *.BMP)"};

// toStdString gives the name's UTF-8 bytes, which become the path.
fs::path localPath(const QString& file) { return fs::path(file.toStdString()); }

bool showItemsOverDBus(const QStringList& uris) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes the URI list and a startup id; the empty string passes no id.
    call << uris << QString();
    // A file manager answers at once; one that is not there should not hold the studio up.
    return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

DesktopSeams DesktopSeams::system() {
    // In DesktopSeams field order: the dialog's own modal exec, the D-Bus call, Qt's URL handler,
    // and the portal asked first.
    return {[](QFileDialog& dialog) { return dialog.exec(); }, showItemsOverDBus,
            [](const QUrl& url) { QDesktopServices::openUrl(url); }, true};
}

DesktopServices::DesktopServices(DesktopSeams seams) : seams_(std::move(seams)) {}

std::vector<fs::path> DesktopServices::openImagePanel() {
    QFileDialog dialog(nullptr, "Open Images");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(kImageFilters);
    // The accept button reads Vectorize instead of Open.
    dialog.setLabelText(QFileDialog::Accept, "Vectorize");
    std::vector<fs::path> chosen;
    // A cancelled dialog gives an empty list.
    if (seams_.runDialog(dialog) == QDialog::Accepted) {
        for (const QString& file : dialog.selectedFiles())
            chosen.push_back(localPath(file));
    }
    return chosen;
}

std::optional<fs::path> DesktopServices::openFolderPanel(const std::string& prompt) {
    QFileDialog dialog(nullptr, QString::fromStdString(prompt));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
    // Cancel or an empty selection gives nullopt, so the caller never gets a folder that was not
    // chosen.
    if (seams_.runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return localPath(dialog.selectedFiles().front());
}

SaveResult DesktopServices::saveDataPanel(const std::vector<std::uint8_t>& data, const std::string& defaultName,
                                          const std::vector<SaveFileType>& allowedTypes) {
    QFileDialog dialog(nullptr, "Save");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const SaveFileType& type : allowedTypes)
        filters << QString::fromStdString(type.label + " (*." + type.extension + ")");
    dialog.setNameFilters(filters);
    if (!allowedTypes.empty())
        dialog.setDefaultSuffix(QString::fromStdString(allowedTypes.front().extension));
    dialog.selectFile(QString::fromStdString(defaultName));
    // Cancel returns before anything is written; a write error becomes a failed save carrying its
    // message.
    if (seams_.runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return SaveResult::cancelled();
    const fs::path target = localPath(dialog.selectedFiles().front());
    try {
        Files::writeFileAtomically(target, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const std::exception& error) {
        return SaveResult::failed(error.what());
    }
    return SaveResult::saved(target);
}

IncomingImage DesktopServices::pasteImageToTempFile() {
    return takeClipboardImage(QGuiApplication::clipboard()->mimeData());
}

void DesktopServices::captureInteractiveRegion(std::function<void(IncomingImage)> done) {
    captureScreenRegion(seams_.usePortal, std::move(done));
}

void DesktopServices::copyPlainText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void DesktopServices::copySecretText(const std::string& secret) {
    // The clipboard takes ownership of the released object, so the unique_ptr gives it up here.
    QGuiApplication::clipboard()->setMimeData(secretTextMimeData(secret).release());
}

void DesktopServices::copyForDesignTool(const std::string& svgText) {
    QGuiApplication::clipboard()->setMimeData(designToolMimeData(svgText).release());
}

void DesktopServices::revealInFileManager(const fs::path& location) {
    // lexically_normal keeps a trailing slash as an empty filename, so a folder given as /a/b/ is
    // shown as /a/b itself.
    const fs::path absolute = fs::absolute(location).lexically_normal();
    const fs::path shown = absolute.has_filename() ? absolute : absolute.parent_path();
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(shown.string())).toString(QUrl::FullyEncoded);
    // When a file manager answers, it shows the item in its folder.
    if (seams_.showItems({uri}))
        return;
    // Otherwise only the parent folder is opened: /home/u/pic.png opens /home/u, with nothing
    // selected.
    seams_.openUrl(QUrl::fromLocalFile(QString::fromStdString(shown.parent_path().string())));
}

}  // namespace qv::app
