// The upload command against a local server: what arrives, and how failures are reported.
#include "core/document/document.h"
#include "platform/upload_client.h"
#include "ui/upload/upload_command.h"
#include "ui/common/app_context.h"
#include "ui/ui_test_env.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kentra::test {
namespace {

// Answers every complete request with the given status and keeps what it received.
class LocalServer {
public:
    explicit LocalServer(int status, bool answer = true) : status_(status), answer_(answer) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { read(s); });
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/design_data/upload").arg(server_.serverPort());
    }

    QByteArray request;
    int connections = 0;

private:
    void read(QTcpSocket* s) {
        request += s->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = request.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0) return;
        const qsizetype lineEnd = head.indexOf("\r\n", at);
        const qsizetype length =
            head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
        if (request.size() - end - 4 < length || !answer_) return;
        const QByteArray reason = status_ == 200 ? "OK" : "Internal Server Error";
        s->write("HTTP/1.1 " + QByteArray::number(status_) + " " + reason +
                 "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        s->disconnectFromHost();
    }

    QTcpServer server_;
    int status_;
    bool answer_;
};

Document uploadDesign() {
    Document d;
    d.mainData.fileName = "/work/abc.trc";
    d.mainData.barCount = 1;
    d.velLayer->bars.resize(1);
    d.velLayer->yarnUses.resize(1);
    return d;
}

struct UploadCommandTest : ::testing::Test {
    void SetUp() override {
        program = fs::path(scratchDir()) / "upload_program";
        fs::remove_all(program);
        fs::create_directories(program / "Upload");
    }
    void TearDown() override {
        ui::setUploadUrlPrompt({});
        fs::remove_all(program);
    }
    // Runs the command answering Yes to the question and typing the address.
    bool run(const QString& url, ScriptedAnswers& answers, int timeoutMs = 10000) {
        ui::setUploadUrlPrompt([url](QWidget*, QString& shown) {
            prefilled = shown;
            shown = url;
            return true;
        });
        sources.doc = &doc;
        sources.programDir = program.string();
        return ui::runUpload(nullptr, sources, timeoutMs);
    }

    static inline QString prefilled;
    fs::path program;
    Document doc = uploadDesign();
    ui::UploadSources sources;
};

TEST_F(UploadCommandTest, PostsTheThreePartsAndReportsSuccess) {
    LocalServer server(200);
    ScriptedAnswers answers;
    answers.push(QMessageBox::Yes);
    EXPECT_TRUE(run(server.url(), answers));
    EXPECT_EQ(prefilled, QString::fromLatin1(kDefaultUploadUrl));
    ASSERT_GE(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[0], QStringLiteral("Upload ABC?"));
    EXPECT_EQ(answers.asked()[1], QStringLiteral("Upload to ") + server.url());
    EXPECT_EQ(answers.asked().back(), QStringLiteral("Success!!"));

    const QByteArray& r = server.request;
    EXPECT_TRUE(r.startsWith("POST /design_data/upload "));
    EXPECT_TRUE(r.toLower().contains("content-type: multipart/form-data; boundary="));
    const qsizetype project = r.indexOf("name=\"project\"; filename=\"ABC.xml\"\r\nContent-Type: text/xml");
    const qsizetype design = r.indexOf("name=\"design\"; filename=\"ABC_design.jpg\"\r\nContent-Type: jpg");
    const qsizetype simulation =
        r.indexOf("name=\"simulation\"; filename=\"ABC_simulation.jpg\"\r\nContent-Type: jpg");
    EXPECT_GT(project, 0);
    EXPECT_GT(design, project);
    EXPECT_GT(simulation, design);
    EXPECT_TRUE(r.contains("<project name=\"ABC\""));
    EXPECT_TRUE(fs::exists(program / "Upload" / "ABC" / "ABC_simulation.jpg"));
}

TEST_F(UploadCommandTest, ServerErrorIsAFailureAndTheFilesStay) {
    LocalServer server(500);
    ScriptedAnswers answers;
    answers.push(QMessageBox::Yes);
    EXPECT_FALSE(run(server.url(), answers));
    EXPECT_EQ(server.connections, 1);
    EXPECT_NE(answers.asked().back(), QStringLiteral("Success!!"));
    EXPECT_TRUE(answers.asked().back().contains(QStringLiteral("Internal Server Error")));
    EXPECT_TRUE(fs::exists(program / "Upload" / "ABC" / "ABC.xml"));
}

TEST_F(UploadCommandTest, SilentServerTimesOut) {
    LocalServer server(200, false);
    ScriptedAnswers answers;
    answers.push(QMessageBox::Yes);
    EXPECT_FALSE(run(server.url(), answers, 300));
    EXPECT_NE(answers.asked().back(), QStringLiteral("Success!!"));
}

TEST_F(UploadCommandTest, NothingHappensWithoutYesOrWithAForeignScheme) {
    LocalServer server(200);
    for (auto b : {QMessageBox::No, QMessageBox::Cancel}) {
        ScriptedAnswers answers;
        answers.push(b);
        EXPECT_FALSE(run(server.url(), answers));
        EXPECT_EQ(answers.asked().size(), 1);
    }
    ScriptedAnswers answers;
    answers.push(QMessageBox::Yes);
    EXPECT_FALSE(run(QStringLiteral("file:///etc/passwd"), answers));
    EXPECT_EQ(server.connections, 0);
    EXPECT_FALSE(fs::exists(program / "Upload" / "ABC"));

    // A design never saved has no name to upload under: the user is told to save it first.
    ui::app().message.load(kentra::test::programDir(), "English", "Message");
    doc.mainData.fileName.clear();
    ScriptedAnswers none;
    EXPECT_FALSE(run(server.url(), none));
    ASSERT_EQ(none.asked().size(), 1);
    EXPECT_EQ(none.asked().front(), ui::messageText(91));
    EXPECT_FALSE(ui::messageText(91).isEmpty());
    EXPECT_EQ(server.connections, 0);
}

TEST(UploadClient, AcceptsOnlyWebAddresses) {
    EXPECT_TRUE(uploadUrlAccepted(QUrl(QStringLiteral("http://host:8888/design_data/upload"))));
    EXPECT_TRUE(uploadUrlAccepted(QUrl(QStringLiteral("https://host/x"))));
    EXPECT_FALSE(uploadUrlAccepted(QUrl(QStringLiteral("ftp://host/x"))));
    EXPECT_FALSE(uploadUrlAccepted(QUrl(QStringLiteral("http:///nohost"))));
    EXPECT_EQ(uploadUrlShown(QUrl(QStringLiteral("http://u:secret@host/x"))),
              QStringLiteral("http://u@host/x"));
}

} // namespace
} // namespace kentra::test
