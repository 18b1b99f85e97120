#pragma once
// qlbsim's --log: one line per USB transfer, "P1 " or "P2 " and the bytes the PC wrote on that pipe,
// "P0 " and the bytes of each non-empty reply, in upper-case hexadecimal without spaces. Each line is
// flushed at once, so the log is whole even when the process is killed.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>

namespace qlbsim {

class TransferLog {
  public:
    // False when the file cannot be created (it is emptied when it exists).
    bool open(const std::string &path);
    ~TransferLog();
    void write(int pipe, std::span<const uint8_t> bytes);
    // A line of the serial side: "S> " (read from the PC) or "S< " (sent) and the bytes. The USB and
    // the serial side may write from two threads.
    void write(const char *prefix, std::span<const uint8_t> bytes);

  private:
    std::FILE *file_ = nullptr;
    std::mutex mutex_;
};

} // namespace qlbsim
