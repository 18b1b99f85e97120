#include "platform/qt/qt_http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace platform::qt {

namespace {

bool IsWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

} // namespace

platform::HttpReply QtHttpGet(std::string_view url, std::size_t maxBytes, int timeoutMs) {
    const QUrl address(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::StrictMode);
    if (!IsWebUrl(address)) return {0, {}, "not an http or https address"};
    maxBytes = std::max<std::size_t>(maxBytes, 1); // a read buffer of 0 would mean no limit

    QNetworkAccessManager manager;
    // Qt's default, spelled out: redirects only to http or https, never from https to http.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(QNetworkRequest(address));
    // Qt stops reading from the socket once this much waits, so a long body never piles up in memory.
    reply->setReadBufferSize(qint64(maxBytes));

    std::string body;
    bool capped = false;
    bool timedOut = false;
    bool finished = false;
    QEventLoop loop;
    const auto take = [&] {
        while (body.size() < maxBytes && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(qint64(maxBytes - body.size()));
            if (chunk.isEmpty()) break;
            body.append(chunk.constData(), std::size_t(chunk.size()));
        }
        if (body.size() >= maxBytes && !capped && !finished) {
            capped = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(std::max(timeoutMs, 1));
    if (!reply->isFinished()) loop.exec();
    // The application quitting ends every event loop of the thread, this one included.
    const bool interrupted = !finished && !timedOut;
    if (interrupted) reply->abort();
    take();

    platform::HttpReply result;
    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        result.Error = "no reply within " + std::to_string(timeoutMs) + " ms";
    } else if (interrupted) {
        result.Error = "the application is quitting";
    } else if (!capped && reply->error() != QNetworkReply::NoError && result.Status < 400) {
        result.Error = reply->errorString().toStdString();
    } else if (!IsWebUrl(reply->url())) {
        result.Error = "redirected to " + reply->url().toString().toStdString();
    }
    if (result.Error.empty())
        result.Body = std::move(body);
    else
        result.Status = 0;
    return result;
}

} // namespace platform::qt
