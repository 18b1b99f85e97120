#pragma once
// A simulated board for the driver's tests, served in this process on a Unix socket that the driver
// reaches through VEXO_QLB_SOCKET, so that a test can change the board's faults in mid-session and read
// every transfer.

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/support/agdihost/agdihost.h"
#include "tests/support/qlbsim/board_target.h"
#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/socket_server.h"

namespace agditest {

class BoardServer {
  public:
    // `target` null: plain memories (every instruction a one-byte no-op).
    explicit BoardServer(qlbsim::BoardConfig config = {},
                         std::unique_ptr<qlbsim::BoardTarget> target = nullptr);
    ~BoardServer();

    qlbsim::QlbBoard &board() { return *board_; }
    // The target as the board runs it: the board and the test reach it through one lock, so that a test
    // may read it while the board's thread runs the program.
    qlbsim::BoardTarget &target() { return *target_; }
    // The transfer log: "P1 hex", "P2 hex", "P0 hex" lines, once the board has handled every message
    // sent to it so far.
    std::vector<std::string> log() const;
    // The PIPE01 requests as upper-case hex, in order.
    std::vector<std::string> requests() const;
    // The requests after the first `from` but the status polls ("06"), which the driver's poll timer
    // sends at any moment.
    std::vector<std::string> requestsWithoutPolls(size_t from) const;

  private:
    // The socket and the log, removed with the server. The serving thread keeps its listening socket
    // and its open log (unlinked names do not close them); a driver that looks for this board later
    // finds no board.
    testing_support::TempFolder dir_;
    std::string socket_, logPath_;
    // Owned for the life of the process: the serving thread is detached and may outlive the test.
    qlbsim::BoardTarget *target_ = nullptr;
    qlbsim::QlbBoard *board_ = nullptr;
    qlbsim::ServeState *state_ = nullptr;
};

// A host with the driver loaded, the descriptor set (the values the option parser keeps as a newly loaded
// driver has them) and the host handles handed over (the posts a driver that an earlier test left lost
// answers them with forgotten).
std::unique_ptr<agdihost::AgdiHost> LoadedHost(const std::string &device = "8051",
                                               const std::string &options = "-U1 -T1");

// A board answering as the firmware `version` ("3.05", "3.04", ...) does.
inline qlbsim::BoardConfig Firmware(const char *version) {
    qlbsim::BoardConfig config;
    config.version = version;
    return config;
}

// "01 02" -> {1, 2}; upper-case hex of bytes.
std::string Hex(const std::vector<uint8_t> &bytes);

} // namespace agditest
