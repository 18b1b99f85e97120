/*
 * An empty environment variable counts as unset. A socket setting wins over any USB one, and the
 * caller's match is copied, so the id override never changes it.
 */
#include "board/create_pipes.h"

#include <cstdlib>

#include "board/libusb_pipes.h"
#include "board/socket_pipes.h"

namespace board {

std::unique_ptr<BoardPipes> CreateBoardPipes(const UsbMatch &match) {
    if (const char *socket = std::getenv("VEXO_QLB_SOCKET"); socket && *socket)
        return std::make_unique<SocketPipes>(socket);
    UsbMatch effective = match;
    if (const char *ids = std::getenv("VEXO_QLB_USB"); ids && *ids) ParseUsbId(ids, effective);
    return std::make_unique<LibusbPipes>(effective);
}

} // namespace board
