/*
 * Writes the transfer log lines. The pipe form builds a prefix such as "P1 " and hands it to the
 * prefix form, which prints the bytes as hexadecimal under the mutex.
 */
#include "tests/support/qlbsim/transfer_log.h"

namespace qlbsim {

bool TransferLog::open(const std::string &path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

TransferLog::~TransferLog() {
    if (file_) std::fclose(file_);
}

void TransferLog::write(int pipe, std::span<const uint8_t> bytes) {
    const char prefix[] = {'P', char('0' + pipe), ' ', 0};
    write(prefix, bytes);
}

void TransferLog::write(const char *prefix, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // Before a successful open, every line is dropped.
    if (!file_) return;
    std::fputs(prefix, file_);
    for (uint8_t b : bytes)
        std::fprintf(file_, "%02X", b);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace qlbsim
