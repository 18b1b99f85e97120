/*
 * Writes and reads disassembly listings as files of fixed-size records, one per line, and drives
 * the walk over code memory that produces them. EncodeDasmRecord and DecodeDasmRecord map a line
 * to a little-endian address followed by four length-prefixed text fields, each cut to its width.
 * WalkListing visits instruction addresses from 0 and jumps to start points taken from
 * DasmStartPoints, which must be sorted by SortDasmStartPoints first and are consumed by the walk.
 * WriteListing combines these through RecordWriter, writing into a file NewListingFileName can
 * create.
 */
#include "app/disasm/DasmFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/disasm/DasmLine.h"
#include "app/model/vars.h"

namespace {

[[noreturn]] void ThrowIoError(const std::string &FileName) {
    // errno is read when this runs, so callers must restore it after any call that could change
    // it.
    throw std::system_error(errno, std::generic_category(), FileName);
}

void PutText(DasmRecordBytes &out, size_t offset, const std::string &text, size_t width) {
    // Longer text is cut to the field width; the leading byte holds the kept length.
    size_t n = std::min(text.size(), width);
    out[offset] = uint8_t(n);
    std::copy_n(text.begin(), n, out.begin() + offset + 1);
}

std::string GetText(const DasmRecordBytes &in, size_t offset, size_t width) {
    // The length byte is capped at the width, so a damaged record cannot read past its field.
    size_t n = std::min<size_t>(in[offset], width);
    return std::string(reinterpret_cast<const char *>(in.data()) + offset + 1, n);
}

// Buffered writes of whole records to a file descriptor; closes it however the walk ends.
class RecordWriter {
  public:
    explicit RecordWriter(const std::string &FileName) : name_(FileName) {
        // The file is created with owner-only permissions, or truncated if it already exists.
        fd_ = open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) ThrowIoError(name_);
        buffer_.reserve(kBufferSize);
    }
    ~RecordWriter() {
        if (fd_ >= 0) close(fd_);
    }
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    void Append(const DasmLineType &Line) {
        DasmRecordBytes r = EncodeDasmRecord(Line);
        buffer_.insert(buffer_.end(), r.begin(), r.end());
        // The buffer is written out each time it reaches 1000 records.
        if (buffer_.size() >= kBufferSize) Flush();
    }

    void Close() {
        Flush();
        // fd_ is reset before close, so the destructor never closes it again, even when close
        // fails and throws.
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) ThrowIoError(name_);
    }

  private:
    static constexpr size_t kBufferSize = 1000 * kDasmRecordSize;

    void Flush() {
        size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
            // An interrupted write is retried; a write of zero bytes counts as an error, so the
            // loop cannot spin.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ThrowIoError(name_);
            done += size_t(n);
        }
        buffer_.clear();
    }

    std::string name_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;
};

} // namespace

DasmRecordBytes EncodeDasmRecord(const DasmLineType &Line) {
    DasmRecordBytes out{};
    for (int k = 0; k < 4; ++k)
        out[k] = uint8_t(Line.Address >> (8 * k));
    PutText(out, 4, Line.AddrText, kDasmAddrTextWidth);
    PutText(out, 13, Line.BytesText, kDasmBytesTextWidth);
    PutText(out, 22, Line.Mnemonic, kDasmMnemonicWidth);
    PutText(out, 28, Line.Operands, kDasmOperandsWidth);
    return out;
}

DasmLineType DecodeDasmRecord(const DasmRecordBytes &in) {
    DasmLineType Line;
    Line.Address = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    Line.AddrText = GetText(in, 4, kDasmAddrTextWidth);
    Line.BytesText = GetText(in, 13, kDasmBytesTextWidth);
    Line.Mnemonic = GetText(in, 22, kDasmMnemonicWidth);
    Line.Operands = GetText(in, 28, kDasmOperandsWidth);
    return Line;
}

std::vector<DasmLineType> ReadDasmFile(const std::string &FileName) {
    int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowIoError(FileName);
    std::vector<DasmLineType> lines;
    DasmRecordBytes record;
    size_t filled = 0;
    for (;;) {
        ssize_t n = read(fd, record.data() + filled, record.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved because close may overwrite it before the throw.
            int err = errno;
            close(fd);
            errno = err;
            ThrowIoError(FileName);
        }
        if (n == 0) break; // a partial record at the end is not a record
        filled += size_t(n);
        // Short reads accumulate until one full record is in hand.
        if (filled == record.size()) {
            lines.push_back(DecodeDasmRecord(record));
            filled = 0;
        }
    }
    close(fd);
    return lines;
}

void SortDasmStartPoints() {
    // Descending order puts the smallest start point at the back, where the walk pops it first.
    std::stable_sort(DasmStartPoints.begin(), DasmStartPoints.end(), std::greater<uint32_t>());
}

namespace dasm {

void WalkListing(InstructionSet set, const std::function<void(uint32_t address)> &visit) {
    WalkListing(set, std::span<const uint8_t>(CodeMemory.data(), CodeMemory.size()), visit);
}

void WalkListing(InstructionSet set, std::span<const uint8_t> code,
                 const std::function<void(uint32_t address)> &visit) {
    if (code.empty()) return;
    const uint32_t highest = uint32_t(code.size() - 1);
    uint32_t Addr = 0;
    do {
        visit(Addr);
        // The step is the opcode table's length for the byte at Addr.
        Addr += OpcodeInfo(set, code[Addr]).Length;
        // At most one start point per instruction; the smallest is last.
        if (!DasmStartPoints.empty() && DasmStartPoints.back() <= Addr) {
            Addr = DasmStartPoints.back();
            DasmStartPoints.pop_back();
        }
    } while (set == InstructionSet::Mcs51 ? Addr <= highest : Addr < highest);
}

std::string WriteListing(InstructionSet set, const std::string &FileName) {
    RecordWriter writer(FileName);
    DasmLineType Line;
    WalkListing(set, [&](uint32_t address) {
        uint32_t Addr = address;
        DecodeIntoLine(set, Addr, Line, nullptr);
        writer.Append(Line);
    });
    // Close writes the remaining records and reports a failed close. If the walk throws, the
    // destructor closes the file without writing the buffer.
    writer.Close();
    return FileName;
}

std::string NewListingFileName() {
    std::string name = (std::filesystem::temp_directory_path() / "vexo-dasm-XXXXXX").string();
    // mkstemp fills in the X's in place and creates the file; it is closed at once and stays for
    // WriteListing to truncate.
    int fd = mkstemp(name.data());
    if (fd < 0) ThrowIoError(name);
    close(fd);
    return name;
}

} // namespace dasm
