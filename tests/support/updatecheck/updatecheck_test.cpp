// updatecheck against a web server of the test on 127.0.0.1, with its own settings store.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "app/main/UpdateCheck.h"
#include "platform/settings.h"
#include "tests/platform/qt/loopback_http.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace {

using testing_support::LoopbackHttpServer;

// Each test gets a fresh temporary folder. The tool runs with XDG_CONFIG_HOME pointed at that
// folder, and settings_ writes vexo/settings.ini under the same folder, so values written here are
// what the tool reads.
class UpdatecheckTest : public testing::Test {
  protected:
    struct Run {
        int status = -1;
        std::string output;
    };

    // Runs the tool through the shell with stderr merged into the captured output, so error text
    // and printed keys are checked together.
    Run Updatecheck(const std::string &arguments) {
        Run run;
        const std::string command = "XDG_CONFIG_HOME='" + folder_.path().string() + "' " + UPDATECHECK_EXE +
                                    " " + arguments + " 2>&1";
        const testing_support::CommandRun ran = testing_support::RunCommand(command);
        run.status = ran.Status;
        run.output = ran.Output;
        return run;
    }

    // folder_ is declared before settings_, whose path is built from it, because members are
    // initialized in declaration order.
    testing_support::TempFolder folder_;
    platform::Settings settings_{folder_ / "vexo" / "settings.ini"};
};

TEST_F(UpdatecheckTest, PrintsTheOutcomeAndTheMessageShown) {
    const LoopbackHttpServer same(LoopbackHttpServer::Ok("2.24h\r\n"));
    const LoopbackHttpServer newer(LoopbackHttpServer::Ok("3.00\nmore"));
    const LoopbackHttpServer missing(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // The first case passes no --url, so the stored address picks the newer server; the other
    // cases override it.
    settings_.WriteString(kVexoUpdateKey, "Url", newer.Url()); // used where no --url is given

    struct Case {
        std::string arguments, output;
    };
    const Case cases[] = {
        {"", "result=new-version\ntext=New Vexo software v3.00 available at TVN web site.\n"},
        {"--url " + same.Url(),
         "result=no-update\ntext=No new updates are available on TVN web site at this time.\n"},
        {"--url " + missing.Url(), "result=no-connection\ntext=No connection to 127.0.0.1 web site.\n"},
    };
    for (const Case &c : cases) {
        const Run run = Updatecheck(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

TEST_F(UpdatecheckTest, AFileAddressIsNoAddressAndContactsNothing) {
    const LoopbackHttpServer server(LoopbackHttpServer::Ok("3.00\n"));
    settings_.WriteString(kVexoUpdateKey, "Url", "file:///etc/passwd");
    const Run run = Updatecheck("");
    EXPECT_EQ(run.status, 0);
    // Only the first line is compared here; the next two checks require that no file text was
    // printed and that no connection reached the server.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "result=no-address");
    EXPECT_EQ(run.output.find("root:"), std::string::npos);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(UpdatecheckTest, ASilentServerEndsAtTheTimeOut) {
    // The server never answers, so with a 300 ms time-out the tool must report no-connection
    // instead of waiting.
    const LoopbackHttpServer silent("", true);
    const Run run = Updatecheck("--url " + silent.Url() + " --timeout-ms 300");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "result=no-connection\ntext=No connection to 127.0.0.1 web site.\n");
}

TEST_F(UpdatecheckTest, BadArgumentsEndWithStatusTwo) {
    // A --url with no value and an unknown flag both fall into the usage branch; none of these may
    // print a result line.
    for (const char *arguments : {"--timeout-ms soon", "--timeout-ms 0", "--url", "--port 80"}) {
        const Run run = Updatecheck(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.output.find("result="), std::string::npos) << arguments;
    }
}

} // namespace
