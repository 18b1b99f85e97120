/*
 * Finds the QLB among attached USB devices and carries each pipe operation as one libusb bulk
 * transfer. open() lists the devices, picks one with ChooseBoard, maps its bulk endpoints with
 * MapPipeEndpoints, then opens it and claims interface 0. close() releases the claim, closes the
 * handle and clears the endpoints. The libusb context outlives close and is freed only by the
 * destructor.
 */
#include "board/libusb_pipes.h"

#include "board/protocol.h"

#include <algorithm>
#include <libusb.h>
#include <numeric>

namespace board {

namespace {

// A read returns promptly when nothing is pending (the link polls); a write may take its time.
constexpr unsigned kReadTimeoutMs = 2;
constexpr unsigned kWriteTimeoutMs = 1000;

bool IsIn(uint8_t endpoint) {
    return endpoint & LIBUSB_ENDPOINT_IN;
}

// Empty when the device names no product or cannot be opened, for example for lack of permission;
// such a device then matches only an empty product text.
std::string ProductString(libusb_device *device, const libusb_device_descriptor &desc) {
    if (desc.iProduct == 0) return {};
    libusb_device_handle *h = nullptr;
    if (libusb_open(device, &h) != 0) return {};
    unsigned char text[256] = {};
    // One byte is held back so the text stays zero-terminated; n is a length or a negative error.
    int n = libusb_get_string_descriptor_ascii(h, desc.iProduct, text, sizeof text - 1);
    libusb_close(h);
    return n > 0 ? std::string(reinterpret_cast<char *>(text), n) : std::string();
}

std::vector<uint8_t> BulkEndpoints(libusb_device *device) {
    std::vector<uint8_t> out;
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) return out;
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor &alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i)
            if ((alt.endpoint[i].bmAttributes & 3) == LIBUSB_TRANSFER_TYPE_BULK)
                out.push_back(alt.endpoint[i].bEndpointAddress);
    }
    libusb_free_config_descriptor(config);
    return out;
}

} // namespace

int ChooseBoard(std::span<const UsbCandidate> candidates, const UsbMatch &match) {
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted rather than candidates, so the result still indexes the caller's span.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(candidates[a].bus, candidates[a].address) <
               std::pair(candidates[b].bus, candidates[b].address);
    });
    // Both ids must be set to override the product text; one alone falls back to the string
    // compare.
    const bool byIds = match.vendor && match.productId;
    for (size_t i : order) {
        const UsbCandidate &c = candidates[i];
        if (byIds ? (c.vendor == *match.vendor && c.product == *match.productId)
                  : c.productString == match.product)
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<PipeEndpoints> MapPipeEndpoints(std::span<const uint8_t> eps) {
    PipeEndpoints p;
    // Fast path for IN, OUT and an optional OUT in that order. Otherwise the scan takes the first
    // IN and the first two OUTs: {0x02, 0x81, 0x03} gives in 0x81, out1 0x02, out2 0x03.
    if (eps.size() >= 2 && IsIn(eps[0]) && !IsIn(eps[1]) && (eps.size() < 3 || !IsIn(eps[2]))) {
        p.in = eps[0], p.out1 = eps[1], p.out2 = eps.size() >= 3 ? eps[2] : 0;
        return p;
    }
    for (uint8_t e : eps) {
        if (IsIn(e)) {
            if (!p.in) p.in = e;
        } else if (!p.out1) {
            p.out1 = e;
        } else if (!p.out2) {
            p.out2 = e;
        }
    }
    if (!p.in || !p.out1) return std::nullopt;
    return p;
}

LibusbPipes::~LibusbPipes() {
    close();
    if (context_) libusb_exit(context_);
}

bool LibusbPipes::open() {
    if (handle_) return true;
    // A failed init leaves the context null, so the next open tries again.
    if (!context_ && libusb_init(&context_) != 0) {
        context_ = nullptr;
        openError_ = "libusb cannot start";
        return false;
    }
    libusb_device **list = nullptr;
    ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) {
        openError_ = libusb_error_name(static_cast<int>(count));
        return false;
    }
    const bool byIds = match_.vendor && match_.productId;
    std::vector<UsbCandidate> candidates;
    std::vector<libusb_device *> devices;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
        UsbCandidate c{libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]), desc.idVendor,
                       desc.idProduct, byIds ? std::string() : ProductString(list[i], desc)};
        candidates.push_back(std::move(c));
        devices.push_back(list[i]);
    }
    int chosen = ChooseBoard(candidates, match_);
    // Preset failure text, cleared only once a device is opened and claimed.
    openError_ = "no QLB board found";
    if (chosen >= 0) {
        libusb_device *device = devices[chosen];
        std::vector<uint8_t> eps = BulkEndpoints(device);
        std::optional<PipeEndpoints> mapped = MapPipeEndpoints(eps);
        // Endpoints that do not map are reported as not found, and the device is never opened.
        int rc = mapped ? libusb_open(device, &handle_) : LIBUSB_ERROR_NOT_FOUND;
        if (rc == 0) {
            libusb_set_auto_detach_kernel_driver(handle_, 1);
            rc = libusb_claim_interface(handle_, 0);
            if (rc != 0) {
                libusb_close(handle_);
                handle_ = nullptr;
            }
        }
        if (rc == 0) {
            endpoints_ = *mapped;
            openError_.clear();
        } else {
            openError_ = rc == LIBUSB_ERROR_ACCESS ? "permission denied on the QLB's USB device"
                                                   : std::string("QLB: ") + libusb_error_name(rc);
        }
    }
    // Freeing the list is fine after a successful open, which holds its own reference to the
    // device.
    libusb_free_device_list(list, 1);
    return handle_ != nullptr;
}

size_t LibusbPipes::write(uint8_t endpoint, std::span<const uint8_t> data) {
    // Endpoint 0 means no OUT endpoint was mapped (for example no PIPE02); then nothing is sent
    // and 0 is returned, as for data over kMaxTransfer.
    if (!handle_ || !endpoint || data.size() > kMaxTransfer) return 0;
    int done = 0;
    // The time-out gains one millisecond per byte. The return code is ignored, so a partial
    // transfer shows only in the count.
    libusb_bulk_transfer(handle_, endpoint, const_cast<unsigned char *>(data.data()),
                         static_cast<int>(data.size()), &done,
                         kWriteTimeoutMs + static_cast<unsigned>(data.size()));
    return static_cast<size_t>(done);
}

size_t LibusbPipes::writePipe2(std::span<const uint8_t> data) {
    return write(endpoints_.out2, data);
}

size_t LibusbPipes::readPipe0(std::span<uint8_t> buffer) {
    if (!handle_) return 0;
    int done = 0;
    // A time-out that still moved bytes counts as data.
    libusb_bulk_transfer(handle_, endpoints_.in, buffer.data(), static_cast<int>(buffer.size()), &done,
                         kReadTimeoutMs);
    return static_cast<size_t>(done);
}

void LibusbPipes::close() {
    if (!handle_) return;
    libusb_release_interface(handle_, 0);
    libusb_close(handle_);
    handle_ = nullptr;
    endpoints_ = {};
}

} // namespace board
