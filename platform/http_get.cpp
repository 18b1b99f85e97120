/*
 * Keeps one installed HTTP client under a mutex and passes every HttpGet to it, or replies with
 * status 0 and an error when none is installed.
 */
#include "platform/http_get.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex getterMutex;
HttpGetter installed;

} // namespace

HttpGetter SetHttpGetter(HttpGetter getter) {
    std::lock_guard lock(getterMutex);
    return std::exchange(installed, std::move(getter));
}

HttpReply HttpGet(std::string_view url, std::size_t maxBytes, int timeoutMs) {
    HttpGetter getter;
    {
        std::lock_guard lock(getterMutex);
        // The getter is copied under the lock and called outside it, so a slow fetch holds no lock
        // and a concurrent SetHttpGetter cannot destroy it mid-call.
        getter = installed;
    }
    if (!getter) return {0, {}, "no HTTP client installed"};
    return getter(url, maxBytes, timeoutMs);
}

} // namespace platform
