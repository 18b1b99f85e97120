// The HTTP client of the program, over QNetworkAccessManager. It waits in a local event loop, so the
// windows of the calling thread stay responsive; call it on a thread that has a Qt event loop (the GUI
// thread). Install it with platform::SetHttpGetter(platform::qt::QtHttpGet).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/http_get.h"

namespace platform::qt {

platform::HttpReply QtHttpGet(std::string_view url, std::size_t maxBytes, int timeoutMs);

} // namespace platform::qt
