/*
 * Encodes the list of files a later start sends to the running studio, and checks a received
 * message before any path in it is used.
 */
#include "app/shell/instance_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv::app {
namespace {

const QString kOpenKey = QStringLiteral("open");

}  // namespace

QByteArray encodeInstanceMessage(const std::vector<std::filesystem::path>& files) {
    QJsonArray paths;
    for (const std::filesystem::path& file : files) paths.append(QString::fromStdString(file.string()));
    // Compact output, e.g. {"open":["/a/b.png"]}.
    return QJsonDocument(QJsonObject{{kOpenKey, paths}}).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<std::filesystem::path>> decodeInstanceMessage(const QByteArray& message) {
    // The size is checked before parsing, so an oversized message is never parsed.
    if (static_cast<std::size_t>(message.size()) > kMaxInstanceMessageBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue open = document.object().value(kOpenKey);
    if (!open.isArray())
        return std::nullopt;
    const QJsonArray paths = open.toArray();
    // Over kMaxInstanceMessagePaths the whole message is refused, not cut short.
    if (static_cast<std::size_t>(paths.size()) > kMaxInstanceMessagePaths)
        return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const QJsonValue& entry : paths) {
        // A non-string entry makes the whole message junk, unlike a bad path, which is skipped
        // alone.
        if (!entry.isString())
            return std::nullopt;
        const std::string text = entry.toString().toStdString();
        const std::filesystem::path path(text);
        if (path.is_absolute() && text.find('\0') == std::string::npos)
            files.push_back(path.lexically_normal());
    }
    return files;
}

}  // namespace qv::app
