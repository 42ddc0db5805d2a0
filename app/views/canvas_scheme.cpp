/*
 * Registers the app's canvas scheme and serves its single page. Each GET for the exact page URL
 * builds a document from the bundled template, putting a fresh nonce in place of its marker and
 * the web channel's transport script in place of its comment. Any other URL or method fails as not
 * found.
 */
#include "app/views/canvas_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <array>

namespace qv::app {
namespace {

constexpr const char* kPageTemplate = ":/canvas/canvas_page.html";
// The web channel's own page-side script, shipped inside the channel library.
constexpr const char* kChannelTransportScript = ":/qtwebchannel/qwebchannel.js";
// 128 bits: a nonce nobody can guess within one page's life.
constexpr int kNonceWords = 4;

QByteArray resource(const char* path) {
    QFile file(QString::fromLatin1(path));
    // A resource that cannot be opened yields empty bytes, so its part of the page comes out empty
    // and no error is raised.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray freshNonce() {
    std::array<quint32, kNonceWords> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Four 32-bit words from the system generator make 16 bytes, which become 22 URL-alphabet
    // characters once the padding is omitted.
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}  // namespace

QByteArray canvasSchemeName() {
    return QByteArrayLiteral("quorvel-canvas");
}

QUrl canvasPageUrl() {
    return QUrl(QStringLiteral("quorvel-canvas:page"));
}

void registerCanvasScheme() {
    QWebEngineUrlScheme scheme(canvasSchemeName());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // A secure context whose origin can reach no other origin; its policy is never skipped.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray canvasPageDocument(const QByteArray& nonce) {
    QByteArray page = resource(kPageTemplate);
    // Every occurrence of the marker is replaced, so the policy and the script tag carry the same
    // nonce.
    page.replace("{{NONCE}}", nonce);
    page.replace("/*{{CHANNEL_TRANSPORT}}*/", resource(kChannelTransportScript));
    return page;
}

void CanvasSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl() != canvasPageUrl() || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is a child of the job and is freed along with it.
    auto* body = new QBuffer(job);
    body->setData(canvasPageDocument(freshNonce()));
    body->open(QIODevice::ReadOnly);
    job->reply("text/html", body);
}

}  // namespace qv::app
