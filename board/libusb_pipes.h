#pragma once
// The QLB over USB through libusb-1.0. The board is the device whose product string equals the match's
// product text (or whose vendor:product ids equal the override); PIPE00/01/02 are the bulk endpoints of
// its interface 0 (see MapPipeEndpoints).

#include "board/pipes.h"

#include <vector>

struct libusb_context;
struct libusb_device_handle;

namespace board {

// What the search knows of one attached device.
struct UsbCandidate {
    uint8_t bus = 0, address = 0;
    uint16_t vendor = 0, product = 0;
    std::string productString; // empty when it could not be read
};

// The candidate to open: the first (lowest bus, then address) that matches; -1 when none does.
int ChooseBoard(std::span<const UsbCandidate> candidates, const UsbMatch &match);

// Bulk endpoint addresses of the interface, in descriptor order, mapped onto the pipes: endpoint 0 IN,
// 1 OUT and 2 OUT as they stand; otherwise the first IN, the first OUT and the second OUT.
// out2 is 0 when there is no second OUT endpoint; nullopt without an IN and an OUT endpoint.
struct PipeEndpoints {
    uint8_t in = 0, out1 = 0, out2 = 0;
};
std::optional<PipeEndpoints> MapPipeEndpoints(std::span<const uint8_t> bulkEndpoints);

class LibusbPipes : public BoardPipes {
  public:
    explicit LibusbPipes(UsbMatch match) : match_(std::move(match)) {}
    ~LibusbPipes() override;

    bool open() override;
    bool isOpen() const override { return handle_ != nullptr; }
    bool hasPipe2() const override { return handle_ != nullptr && endpoints_.out2 != 0; }
    size_t writePipe1(std::span<const uint8_t> data) override { return write(endpoints_.out1, data); }
    size_t writePipe2(std::span<const uint8_t> data) override;
    size_t readPipe0(std::span<uint8_t> buffer) override;
    void close() override;

  private:
    size_t write(uint8_t endpoint, std::span<const uint8_t> data);

    UsbMatch match_;
    libusb_context *context_ = nullptr;
    libusb_device_handle *handle_ = nullptr;
    PipeEndpoints endpoints_;
};

} // namespace board
