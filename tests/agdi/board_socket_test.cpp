// The simulated board's socket as a host harness waits for it: the driver connects the moment the socket
// file appears, and finds the board listening.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include <sys/inotify.h>

#include <gtest/gtest.h>

#include "board/socket_pipes.h"
#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/socket_server.h"
#include "tests/support/wait_for.h"

using agditest::LoadedHost;

namespace board_socket_test {

// Blocks until a file named `name` appears in the watched folder (created, or renamed into it).
void WaitForFile(int watch, const std::string &name) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the folder's watch ended";
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0 && name == event->name) return;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace board_socket_test

// The connect follows the file's appearance at once, woken by it, on the core the board's thread runs
// on: a socket file that appeared before the board listened would refuse it.
TEST(DriverBoardSocket, AConnectTheMomentTheSocketFileAppearsFindsTheBoardListening) {
    auto host = LoadedHost("8051", "-U1");
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const testing_support::HangGuard guard(120);
        char pattern[] = "/tmp/agdi-socket-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string folder = pattern, socket = folder + "/qlb.sock";
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
        ::setenv("VEXO_QLB_SOCKET", socket.c_str(), 1);
        qlbsim::MemoryTarget target;
        qlbsim::QlbBoard board(target);
        std::thread serving([&] { qlbsim::ServeSocket(board, socket, true, false); });
        board_socket_test::WaitForFile(watch, "qlb.sock");
        const uint32_t connected = host->connect();
        EXPECT_EQ(connected, 0u) << "the socket file was there before the board listened";
        host->end();
        // The board's one client goes, and its thread ends; after a refused connect another client comes
        // once it listens.
        if (connected != 0) {
            board::SocketPipes late(socket);
            testing_support::WaitFor([&] { return late.open(); }, testing_support::Nap);
        }
        serving.join();
        ::close(watch);
        ::rmdir(folder.c_str());
    }
}

// A board served for one test takes its socket and transfer log away as it ends, so that a run of the
// tests leaves nothing in the temporary folder; a driver connected to it is still served.
TEST(DriverBoardSocket, AServedBoardLeavesNoFileBehindAndKeepsServingItsClient) {
    auto host = LoadedHost("8051", "-U1");
    std::filesystem::path folder;
    {
        agditest::BoardServer server;
        folder = std::filesystem::path(std::getenv("VEXO_QLB_SOCKET")).parent_path();
        server.target().writeIdm(0x30, 0x5A);
        ASSERT_EQ(host->connect(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    uint8_t byte = 0;
    ASSERT_EQ(host->read(0xF0000030, &byte, 1), 0u);
    EXPECT_EQ(byte, 0x5A);
    host->end();
}
