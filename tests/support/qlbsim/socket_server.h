#pragma once
// The simulated board's end of the Unix socket of board/socket_pipes.h.

#include "tests/support/qlbsim/qlb_board.h"

#include <string>

namespace qlbsim {

// Listens on `path` and serves one client after the other until `once` ends it after the first.
// A board that leaves the bus drops its client. Returns a process exit code.
int ServeSocket(QlbBoard &board, const std::string &path, bool once);

} // namespace qlbsim
