#pragma once
// The transport a link uses: the Unix socket of a simulated board when the environment variable
// VEXO_QLB_SOCKET names one, else USB. `match` comes from the settings; VEXO_QLB_USB ("vvvv:pppp")
// overrides its ids.

#include <memory>

#include "board/pipes.h"

namespace board {

std::unique_ptr<BoardPipes> CreateBoardPipes(const UsbMatch &match);

} // namespace board
