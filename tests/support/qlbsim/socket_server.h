#pragma once
// The simulated board's end of the Unix socket of board/socket_pipes.h.

#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/transfer_log.h"

#include <mutex>
#include <string>

namespace qlbsim {

// For a test that serves the board in its own process: whether the board has handled every message
// sent to it so far. A PIPE01 write awaits no answer, so the sender's call returns before the board
// has even read it, let alone logged it.
class ServeState {
  public:
    // True when no message of the current client waits unread or half handled.
    bool settled();

  private:
    friend class ClientTurn;
    std::mutex mutex_;
    int client_ = -1;
};

// Listens on `path` (the socket file appears there once it listens) and serves one client after the
// other until `once` ends it after the first.
// A board that leaves the bus drops its client. With `freeRun` a running target also runs while no
// request comes (for interactive use); otherwise it moves only with requests and reads, so that
// tests see the same run every time. Every transfer goes to `log` when given. Returns a process exit
// code. `state`, when given, follows the client being served.
int ServeSocket(QlbBoard &board, const std::string &path, bool once, bool freeRun, TransferLog *log = nullptr,
                ServeState *state = nullptr);

} // namespace qlbsim
