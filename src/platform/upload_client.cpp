#include "platform/upload_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kentra {

bool uploadUrlAccepted(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString uploadUrlShown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemovePassword);
}

UploadReply postUploadBody(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                           int timeoutMs) {
    UploadReply result;
    if (!uploadUrlAccepted(url)) {
        result.error =
            QStringLiteral("Only http and https addresses can be used: %1").arg(uploadUrlShown(url));
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);

    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (reply->isOpen()) reply->readAll();

    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered2xx = result.httpStatus >= 200 && result.httpStatus < 300;
    result.ok = reply->error() == QNetworkReply::NoError && answered2xx;
    if (!result.ok) {
        QString text = reply->error() == QNetworkReply::NoError
                           ? QStringLiteral("The server answered %1").arg(result.httpStatus)
                           : reply->errorString();
        // Never show a password that was typed into the address.
        const QString password = url.password();
        if (!password.isEmpty()) text.replace(password, QStringLiteral("***"));
        result.error = text;
    }
    delete reply;
    return result;
}

} // namespace kentra
