// termbridge over a pseudo-terminal: the keys it prints, what the target sent and what it typed;
// Connect's message for devices that are no serial port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/run_command.h"
#include "tests/support/wait_for.h"
#include "tests/windows/pty_pair.h"

namespace {

using testing_support::OutputKeys;
using testing_support::PtyPair;
using testing_support::RunCommand;

std::string Termbridge(const std::string &arguments) {
    return std::string(TERMBRIDGE_EXE) + " " + arguments + " 2>&1";
}

// The next `count` bytes that reach the target; a wait past the hang guard says that it hung.
std::string ReceiveAtTarget(PtyPair &pty, std::size_t count) {
    std::string got;
    testing_support::WaitFor(
        [&] {
            got += pty.Arrived(count - got.size());
            return got.size() >= count;
        },
        testing_support::Nap);
    return got;
}

class TermbridgeRun : public ::testing::Test {
  protected:
    void TearDown() override {
        ::unsetenv("VEXO_COM1");
        ::unsetenv("VEXO_COM2");
    }
};

TEST_F(TermbridgeRun, ReceivesWhatTheTargetSendsAndWritesWhatItTypes) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ::setenv("VEXO_COM1", pty.SlavePath().c_str(), 1);
    std::string typed;
    std::thread target([&] {
        typed = ReceiveAtTarget(pty, 2);
        pty.Send("hi\r\n");
    });
    // termbridge receives until the reply is in its history; its time limit only ends a hang.
    const auto run = RunCommand(Termbridge("--baud 12 --send 'A\r' --seconds 120 --until-bytes 4"));
    target.join();
    ASSERT_EQ(run.Status, 0) << run.Output;
    const auto keys = OutputKeys(run.Output);
    EXPECT_EQ(keys.at("status"), "Status: connected");
    EXPECT_EQ(keys.at("port"), "COM1 115200-8-N-1");
    EXPECT_EQ(keys.at("history"), "68690D0A");
    EXPECT_EQ(keys.at("sent"), "2");
    EXPECT_EQ(typed, "A\r");
}

TEST_F(TermbridgeRun, UartOneTypesToItsPortToo) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ::setenv("VEXO_COM2", pty.SlavePath().c_str(), 1);
    const auto run =
        RunCommand(Termbridge("--uart 1 --port 1 --stopbits 1 --flow 3 --send xy --seconds 0.3"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const auto keys = OutputKeys(run.Output);
    EXPECT_EQ(keys.at("port"), "COM2 9600-8-N-1.5");
    EXPECT_EQ(keys.at("sent"), "2");
    EXPECT_EQ(ReceiveAtTarget(pty, 2), "xy");
}

// Bytes that never come: the time limit ends the wait, and termbridge says that it hung.
TEST_F(TermbridgeRun, UntilBytesThatNeverComeIsAHang) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ::setenv("VEXO_COM1", pty.SlavePath().c_str(), 1);
    const auto run = RunCommand(Termbridge("--until-bytes 1 --seconds 0"));
    EXPECT_EQ(run.Status, 3) << run.Output;
    EXPECT_NE(run.Output.find("termbridge: HUNG"), std::string::npos) << run.Output;
    EXPECT_EQ(OutputKeys(run.Output)["history"], "");
}

TEST_F(TermbridgeRun, DevicesThatAreNoSerialPortGiveConnectsMessage) {
    const std::string tooLong = "/tmp/" + std::string(300, 'x');
    struct Case {
        const char *what;
        std::string device;
    } const cases[] = {
        {"a folder", std::filesystem::temp_directory_path().string()},
        {"/dev/null", "/dev/null"},
        {"a missing path", "/nonexistent/ttyS9"},
        {"300 characters", tooLong},
    };
    for (const Case &c : cases) {
        ::setenv("VEXO_COM1", c.device.c_str(), 1);
        const auto run = RunCommand(Termbridge("--seconds 0"));
        EXPECT_EQ(run.Status, 1) << c.what << ": " << run.Output;
        EXPECT_EQ(OutputKeys(run.Output)["error"], "Port COM1 could not be opened.") << c.what;
    }
    ::setenv("VEXO_COM2", "/nonexistent/ttyS9", 1);
    const auto run = RunCommand(Termbridge("--port 1 --seconds 0"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(OutputKeys(run.Output)["error"], "Port COM2 could not be opened.");
}

TEST_F(TermbridgeRun, BadArgumentsFail) {
    for (const char *arguments : {"--baud 15", "--uart 2", "--seconds x", "--bogus 1", "--send",
                                  "--until-bytes 0", "--until-bytes x"})
        EXPECT_EQ(RunCommand(Termbridge(arguments)).Status, 2) << arguments;
}

} // namespace
