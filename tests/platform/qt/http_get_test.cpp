// The program's HTTP client against a web server of the test on 127.0.0.1.
#include "platform/qt/qt_http_get.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "tests/platform/qt/loopback_http.h"

namespace platform {
namespace {

using testing_support::LoopbackHttpServer;

// Body cap passed to every request; ALongBodyIsCutAtTheCap expects exactly this many bytes back.
constexpr std::size_t kCap = 4096;

class QtHttpGetTest : public testing::Test {
  protected:
    // QtHttpGet runs on a Qt application object, so one is created once for the whole suite. argc
    // and argv are static because QApplication keeps references to them after this call returns.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
    }
};

TEST_F(QtHttpGetTest, AnOkReplyGivesItsBodyAsItIs) {
    // CRLF endings, a body with no line end, an empty body, markup and several lines all come back
    // byte for byte, with nothing trimmed.
    for (const std::string body : {"2.24h\r\n", "2.24H", "", "<b>x</b>", "3.00\nmore"}) {
        SCOPED_TRACE(body);
        const LoopbackHttpServer server(LoopbackHttpServer::Ok(body));
        const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 5000);
        EXPECT_EQ(reply.Error, "");
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Body, body);
    }
}

TEST_F(QtHttpGetTest, AnErrorStatusIsAReplyWithThatStatus) {
    // A 404 is not an error here: Error stays empty and Status carries the server's code.
    const LoopbackHttpServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                                    "not found");
    const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 5000);
    EXPECT_EQ(reply.Error, "");
    EXPECT_EQ(reply.Status, 404);
}

TEST_F(QtHttpGetTest, ARefusedConnectionIsAnError) {
    // Connecting to a loopback port with no listener gives an error with status 0 and no body.
    const std::string url =
        "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/v.txt";
    const HttpReply reply = qt::QtHttpGet(url, kCap, 5000);
    EXPECT_NE(reply.Error, "");
    EXPECT_EQ(reply.Status, 0);
    EXPECT_EQ(reply.Body, "");
}

TEST_F(QtHttpGetTest, ASilentServerTimesOutWhileTheEventLoopRunsOn) {
    // With an empty reply and true, the server sends nothing back, so only the 400 ms time-out can
    // end the request.
    const LoopbackHttpServer server("", true);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The 20 ms ticker falls due well before the 400 ms time-out below.
    ticker.start(20);
    const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 400);
    EXPECT_NE(reply.Error, "");
    EXPECT_EQ(reply.Status, 0);
    EXPECT_EQ(server.Connections(), 1);
    // The window's timers are served during the wait. One tick proves it whatever the machine's load:
    // the ticker falls due before the time-out, so even a starved process fires it first.
    EXPECT_GE(ticks, 1);
}

TEST_F(QtHttpGetTest, TheWaitEndsWhenTheApplicationQuits) {
    const LoopbackHttpServer server("", true);
    // Exiting the application 50 ms in must end a wait that would otherwise last 60 seconds, with
    // an error and no body.
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 60000);
    EXPECT_NE(reply.Error, "");
    EXPECT_EQ(reply.Body, "");
    // Event loops keep ending at once until the application's own loop has run again.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
}

TEST_F(QtHttpGetTest, ALongBodyIsCutAtTheCap) {
    // The body is 10 MiB and starts with a short line, so the cap cuts it to exactly its first
    // kCap bytes.
    std::string body(10 * 1024 * 1024, 'x');
    body.replace(0, 7, "9.99z\r\n");
    const LoopbackHttpServer server(LoopbackHttpServer::Ok(body));
    const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 20000);
    EXPECT_EQ(reply.Error, "");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, body.substr(0, kCap));
}

TEST_F(QtHttpGetTest, ARedirectToAFileIsNotFollowed) {
    // A redirect to a file URL must end in an error with no body, not in the file's contents.
    const LoopbackHttpServer server(
        "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
    const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 5000);
    EXPECT_NE(reply.Error, "");
    EXPECT_EQ(reply.Body, "");
}

TEST_F(QtHttpGetTest, ARedirectToAnotherWebAddressIsFollowed) {
    const LoopbackHttpServer target(LoopbackHttpServer::Ok("3.00\n"));
    // The redirect points at a second loopback server, and the body must come from that target.
    const LoopbackHttpServer server("HTTP/1.1 302 Found\r\nLocation: " + target.Url() +
                                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const HttpReply reply = qt::QtHttpGet(server.Url(), kCap, 5000);
    EXPECT_EQ(reply.Error, "");
    EXPECT_EQ(reply.Body, "3.00\n");
}

TEST_F(QtHttpGetTest, OnlyWebAddressesAreFetched) {
    // Non-HTTP schemes, an empty URL and an http URL without a host each give an error and an
    // empty body.
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/v.txt", "", "http://"}) {
        SCOPED_TRACE(url);
        const HttpReply reply = qt::QtHttpGet(url, kCap, 1000);
        EXPECT_NE(reply.Error, "");
        EXPECT_EQ(reply.Body, "");
    }
}

} // namespace
} // namespace platform
