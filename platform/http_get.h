// Fetching a small text over HTTP into memory. Logic calls HttpGet; the program installs the client
// (platform/qt/qt_http_get.h), tests may install a fake. Without a client nothing is contacted and the
// reply is an error.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct HttpReply {
    int Status = 0;    // the HTTP status; 0 when no reply arrived
    std::string Body;  // at most the byte cap of the request
    std::string Error; // empty when a reply arrived (whatever its status)
};

// Fetches `url`, keeping at most `maxBytes` of the body (reading stops there) and giving up after
// `timeoutMs` milliseconds in all.
using HttpGetter = std::function<HttpReply(std::string_view url, std::size_t maxBytes, int timeoutMs)>;

// Installs `getter` (empty: none) and returns the one it replaces.
HttpGetter SetHttpGetter(HttpGetter getter);

HttpReply HttpGet(std::string_view url, std::size_t maxBytes, int timeoutMs);

} // namespace platform
