#pragma once
// Posting an upload request body to the design server.
#include "core/upload/design_upload.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kentra {

// The default address; the host is the design server of the installation.
inline constexpr char kDefaultUploadUrl[] = "http://localhost:8888/design_data/upload";

// An address the upload may post to: a valid http or https address with a host.
bool uploadUrlAccepted(const QUrl& url);
// The address as shown to the user: without a password.
QString uploadUrlShown(const QUrl& url);

struct UploadReply {
    bool ok = false;    // only a 2xx answer
    int httpStatus = 0; // 0 when no answer came
    QString error;      // the failure in words; empty on success
};

// Posts the body with the given content type and waits (running the event loop) for the answer,
// at most timeoutMs of silence. Redirects are followed, never from https to http. The answer's
// body is read and dropped.
UploadReply postUploadBody(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                           int timeoutMs = 30000);

// One whole upload, as the File menu and the command line send it: the files are written into
// the name's upload folder, read back as the three form parts and posted in one request.
struct UploadOutcome {
    UploadResult written = UploadResult::Ok; // not Ok: nothing was sent
    UploadPaths paths;
    UploadReply reply; // the post's answer when the files were written
    bool ok() const { return written == UploadResult::Ok && reply.ok; }
};
UploadOutcome sendDesignUpload(const Document& doc, const std::string& name, const std::string& programDir,
                               const TCorvanBitmap& chartBand, const NearestColourName& nearestName,
                               const QUrl& url, int timeoutMs = 30000);

} // namespace kentra
