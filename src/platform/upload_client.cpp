/*
 * Posts an upload to an http or https server with Qt Network and waits for the answer in a local
 * event loop. sendDesignUpload writes the upload files, reads them back as multipart parts, builds
 * the body around a random boundary and hands it to postUploadBody. The resulting UploadReply
 * gives success, the HTTP status and a failure text. uploadUrlAccepted checks the address before
 * any request is made, and passwords are kept out of the texts shown.
 */
#include "platform/upload_client.h"

#include "core/imaging/corvan_bitmap.h"
#include "core/upload/multipart_form.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

namespace kentra {

bool uploadUrlAccepted(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so HTTPS addresses pass; an address without a host is
    // refused.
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
    // Redirects are followed unless they lower security, such as https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The timeout counts time without transfer activity, not the length of the whole upload.
    request.setTransferTimeout(timeoutMs);

    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, so the loop would never quit; while
    // waiting, user input events are not processed.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (reply->isOpen()) reply->readAll();

    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered2xx = result.httpStatus >= 200 && result.httpStatus < 300;
    // A transport success with a status outside 200–299 still counts as a failure.
    result.ok = reply->error() == QNetworkReply::NoError && answered2xx;
    // Example texts: status 413 with the phrase "Payload Too Large" gives "The server answered 413
    // Payload Too Large", and trimmed drops the trailing space when there is no phrase. The
    // timeout text rounds up: 30000 ms gives 30 seconds and 1500 ms gives 2.
    if (!result.ok) {
        // An answer says its status; only a failure without one needs the transport's words.
        QString text = result.httpStatus != 0
                           ? QStringLiteral("The server answered %1 %2")
                                 .arg(result.httpStatus)
                                 .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                                 .trimmed()
                           : reply->errorString();
        // The transfer timeout cancels the request; "Operation canceled" would not say why.
        if (reply->error() == QNetworkReply::OperationCanceledError ||
            reply->error() == QNetworkReply::TimeoutError)
            text =
                QStringLiteral("The server did not answer within %1 seconds").arg((timeoutMs + 999) / 1000);
        // Never show a password that was typed into the address.
        const QString password = url.password();
        if (!password.isEmpty()) text.replace(password, QStringLiteral("***"));
        result.error = text;
    }
    // The reply is deleted here, while the local manager that made it still exists.
    delete reply;
    return result;
}

UploadOutcome sendDesignUpload(const Document& doc, const std::string& name, const std::string& programDir,
                               const TCorvanBitmap& chartBand, const NearestColourName& nearestName,
                               const QUrl& url, int timeoutMs) {
    UploadOutcome out;
    out.paths = uploadPaths(programDir, name);
    out.written = writeUploadFiles(doc, name, out.paths, chartBand, nearestName);
    // When the files cannot be written, nothing is posted and reply keeps its defaults.
    if (out.written != UploadResult::Ok) return out;
    std::vector<MultipartFile> parts;
    if (!uploadFormParts(out.paths, name, parts)) {
        // Files that were written but cannot be read back as form parts count as a write error.
        out.written = UploadResult::WriteError;
        return out;
    }
    // A 64-bit value from the system random generator is passed to multipartBoundary together with
    // the parts.
    const std::string boundary = multipartBoundary(parts, QRandomGenerator::system()->generate64());
    const std::vector<uint8_t> body = multipartBody(parts, boundary);
    out.reply =
        postUploadBody(url, QByteArray(reinterpret_cast<const char*>(body.data()), qsizetype(body.size())),
                       QByteArray::fromStdString(multipartContentType(boundary)), timeoutMs);
    return out;
}

} // namespace kentra
