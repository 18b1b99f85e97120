/*
 * Forwards each pipe call straight to the in-process device side under one mutex; open only
 * records a flag, and transfers move nothing while closed or after the device detaches.
 */
#include "board/inprocess_pipes.h"

namespace board {

bool InProcessPipes::open() {
    std::lock_guard lock(mutex_);
    if (open_) return true;
    // A detached board fails the open and leaves its reason for openError().
    if (!device_.attached()) {
        openError_ = "no board attached";
        return false;
    }
    openError_.clear();
    open_ = true;
    return true;
}

bool InProcessPipes::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool InProcessPipes::hasPipe2() const {
    std::lock_guard lock(mutex_);
    return open_ && device_.hasPipe2();
}

size_t InProcessPipes::writePipe1(std::span<const uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (!open_ || !device_.attached()) return 0;
    device_.onPipe1(data);
    return data.size();
}

size_t InProcessPipes::writePipe2(std::span<const uint8_t> data) {
    std::lock_guard lock(mutex_);
    // PIPE02 moves nothing when the device has no second pipe, even while open.
    if (!open_ || !device_.attached() || !device_.hasPipe2()) return 0;
    device_.onPipe2(data);
    return data.size();
}

size_t InProcessPipes::readPipe0(std::span<uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    if (!open_ || !device_.attached()) return 0;
    return device_.readPipe0(buffer);
}

void InProcessPipes::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

} // namespace board
