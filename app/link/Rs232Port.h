#pragma once
// The serial port of the RS-232 link: 57600 baud, 8N1, raw, no flow control. A read returns what came
// within its time-out of 20 ms plus 2 ms per byte asked for, so a silent board never blocks the caller
// for long. Tests put an in-process board behind the same interface.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class Rs232Port {
  public:
    virtual ~Rs232Port() = default;
    // False with the system's reason in `error` when the device cannot be used as a serial port.
    virtual bool open(const std::string &path, std::string &error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Drops unread input and unsent output.
    virtual void clear() = 0;
    virtual void clearInput() = 0;
    // The number of bytes written (fewer when the device failed).
    virtual size_t write(std::span<const uint8_t> data) = 0;
    // Up to buffer.size() bytes; fewer when the time-out passed first.
    virtual size_t read(std::span<uint8_t> buffer) = 0;
};

// The read time-out for `count` bytes.
inline int Rs232ReadTimeoutMs(size_t count) {
    return 20 + 2 * int(count > 4096 ? 4096 : count);
}

// A POSIX terminal device through termios.
class TermiosPort : public Rs232Port {
  public:
    ~TermiosPort() override;
    bool open(const std::string &path, std::string &error) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    void clear() override;
    void clearInput() override;
    size_t write(std::span<const uint8_t> data) override;
    size_t read(std::span<uint8_t> buffer) override;

  private:
    int fd_ = -1;
};
