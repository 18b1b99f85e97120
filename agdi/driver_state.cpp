#include "agdi/driver_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace agdi {

DriverState &State() {
    static DriverState state;
    return state;
}

void StateLock::lock() {
    std::unique_lock guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return;
    }
    const uint64_t ticket = nextTicket_++;
    free_.wait(guard, [&] { return depth_ == 0 && serving_ == ticket; });
    serveNext();
    owner_ = self;
    depth_ = 1;
}

template <class Refused> bool StateLock::lockUnless(std::unique_lock<std::mutex> &guard, Refused refused) {
    const std::thread::id self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return true;
    }
    const uint64_t ticket = nextTicket_++;
    free_.wait(guard, [&] { return (depth_ == 0 && serving_ == ticket) || refused(); });
    if (depth_ == 0 && serving_ == ticket) {
        serveNext();
        owner_ = self;
        depth_ = 1;
        return true;
    }
    if (serving_ == ticket)
        serveNext();
    else
        givenUp_.insert(ticket);
    free_.notify_all();
    return false;
}

bool StateLock::lockUnlessHeldInHostCall() {
    std::unique_lock guard(mutex_);
    return lockUnless(guard, [this] { return ownerHostCalls_ > 0; });
}

bool StateLock::lockUnlessHeldByAGoInHostCall() {
    std::unique_lock guard(mutex_);
    if (goHostCalls_ > 0) return false;
    return lockUnless(guard, [this] { return goHostCalls_ > 0; });
}

void StateLock::serveNext() {
    ++serving_;
    while (givenUp_.erase(serving_) > 0)
        ++serving_;
}

void StateLock::unlock() {
    std::lock_guard guard(mutex_);
    if (--depth_ > 0) return;
    owner_ = {};
    free_.notify_all();
}

bool StateLock::heldByThisThread() {
    std::lock_guard guard(mutex_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

bool StateLock::heldInHostCall() {
    std::lock_guard guard(mutex_);
    return ownerHostCalls_ > 0;
}

void StateLock::hostCallBegins(bool byAGo) {
    std::lock_guard guard(mutex_);
    ++ownerHostCalls_;
    if (byAGo) ++goHostCalls_;
    free_.notify_all();
}

void StateLock::hostCallEnds(bool byAGo) {
    std::lock_guard guard(mutex_);
    --ownerHostCalls_;
    if (byAGo) --goHostCalls_;
}

void StateLock::yield() {
    const Released released(*this);
}

StateLock::Released::Released(StateLock &lock) : lock_(lock) {
    {
        std::lock_guard guard(lock_.mutex_);
        released_ = lock_.depth_ == 1 && lock_.owner_ == std::this_thread::get_id();
    }
    if (released_) lock_.unlock();
}

StateLock::Released::~Released() {
    if (released_) lock_.lock();
}

StateLock &TheStateLock() {
    static StateLock lock;
    return lock;
}

int ScaledMs(int ms) {
    const char *text = std::getenv("VEXO_AGDI_TIME_SCALE");
    if (!text || !*text) return ms;
    char *end = nullptr;
    double scale = std::strtod(text, &end);
    if (*end || !(scale > 0) || scale > 1) return ms;
    return std::max(1, static_cast<int>(std::lround(ms * scale)));
}

} // namespace agdi
