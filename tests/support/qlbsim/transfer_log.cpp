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
    if (!file_) return;
    std::fprintf(file_, "P%d ", pipe);
    for (uint8_t b : bytes)
        std::fprintf(file_, "%02X", b);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace qlbsim
