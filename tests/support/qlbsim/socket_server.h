#pragma once
// The simulated board's end of the Unix socket of board/socket_pipes.h.

#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/transfer_log.h"

#include <string>

namespace qlbsim {

// Listens on `path` and serves one client after the other until `once` ends it after the first.
// A board that leaves the bus drops its client. With `freeRun` a running target also runs while no
// request comes (for interactive use); otherwise it moves only with requests and reads, so that
// tests see the same run every time. Every transfer goes to `log` when given. Returns a process exit
// code.
int ServeSocket(QlbBoard &board, const std::string &path, bool once, bool freeRun,
                TransferLog *log = nullptr);

} // namespace qlbsim
