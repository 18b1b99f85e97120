/*
 * Moves the code image between the host's CodeMemory and the target over USB, and feeds every byte
 * read back into the ROM compare. Writes send one block header on pipe 1 and then data in pieces
 * sized for the board's firmware. Read-backs use one streamed request on current firmware and
 * 64-byte transactions otherwise; they read the target from start + offset but store at start. A
 * program transfer either hands everything to the flash steps, or uploads the image outside the
 * ROM areas and then reads back the whole image or only the ROM areas. Banked projects repeat this
 * per bank and end on bank 0, and every loop stops once UsbIpConnected drops.
 */
#include "app/link/UsbTransfer.h"

#include <algorithm>
#include <vector>

#include "app/link/FlashLog.h"
#include "app/link/FlashSteps.h"
#include "app/link/RomCompare.h"
#include "app/link/UsbLink.h"
#include "app/link/UsbTargetOps.h"
#include "app/model/banking.h"
#include "app/model/vars.h"

namespace {

// A null view shows nothing, and a negative result from ProgressPercent leaves the bar as it was.
void Gauge(ProgressView *view, uint64_t done, uint64_t total) {
    const int percent = ProgressPercent(done, total);
    if (view && percent >= 0) view->SetPercent(percent);
}

void Caption(ProgressView *view, const std::string &text) {
    if (view) view->SetCaption(text);
}

// A byte read back: compared, stored, then logged; bytes beyond the image are dropped.
void StoreReadBack(uint32_t address, uint8_t byte) {
    // VerifyCodeByte runs while CodeMemory[address] still holds the image's value; only after the
    // store does the image mirror the target.
    if (address >= CodeMemory.size()) return;
    VerifyCodeByte(address, byte);
    CodeMemory[address] = byte;
    LogFlashBusCycle(address, byte, false);
}

void ReadBackStream(ProgressView *view, uint32_t start, uint32_t offset, uint32_t count) {
    Gauge(view, 0, count);
    // One request opens the stream at the target address; the loop then waits for replies until
    // count bytes have come in.
    UsbWritePipe1(board::StreamCodeRequest(start + offset));
    uint32_t done = 0;
    while (done < count && UsbIpConnected) {
        board::Reply chunk;
        // n is this reply's byte count, and done advances by it, so the replies need not be of
        // equal size.
        const size_t n = UsbWaitReply(chunk);
        // A reply that arrives as the link drops is not stored.
        if (!UsbIpConnected) break;
        // The target is read from start + offset; the bytes belong at start in the image.
        for (size_t j = 0; j < n; ++j)
            StoreReadBack(uint32_t(start + done + j), chunk.bytes[j]);
        done += uint32_t(n);
        Gauge(view, done, count);
    }
    // Reached on every exit from the loop, including a dropped link, so the stream is always
    // ended.
    UsbEndStream();
}

void ReadBackBlocks(ProgressView *view, uint32_t start, uint32_t offset, uint32_t count) {
    Gauge(view, 0, count);
    for (uint32_t done = 0; done < count && UsbIpConnected;) {
        // For example, a count of 150 is read as 64, 64 and 22 bytes.
        const uint32_t n = std::min<uint32_t>(count - done, 64);
        board::Reply reply;
        // The request names the target address start + offset + done, and the reply is stored at
        // start + done, which is the same shift the stream uses.
        UsbTransact(board::ReadRequest(board::CMD_READ_CODE, start + offset + done, uint8_t(n)), reply);
        if (!UsbIpConnected) break;
        for (uint32_t j = 0; j < n; ++j)
            StoreReadBack(start + done + j, reply.bytes[j]);
        done += n;
        Gauge(view, done, count);
    }
}

} // namespace

void UsbReadBackCode(ProgressView *view, uint32_t start, uint32_t offset, uint32_t count) {
    // The log heading is written even when nothing is read, that is, with no link or a count of 0.
    WriteFlashLog("-- READ DATA");
    if (!UsbIpConnected || count == 0) return;
    // Current firmware streams; any other firmware reads in blocks.
    if (UsbFirmware() == board::Firmware::Current)
        ReadBackStream(view, start, offset, count);
    else
        ReadBackBlocks(view, start, offset, count);
}

void UsbWriteCode(ProgressView *view, uint32_t start, uint32_t offset, uint32_t count, uint32_t total) {
    if (!UsbIpConnected || count == 0) return;
    const board::Firmware fw = UsbFirmware();
    // Only the header carries offset; the data below is taken by image address start + off.
    UsbWritePipe1(board::BlockWriteHeader(fw, start + offset, count));
    const uint32_t piece = uint32_t(board::BlockPieceSize(fw));
    for (uint32_t off = 0; off < count && UsbIpConnected; off += piece) {
        UsbSendCodeData(start + off, std::min(piece, count - off));
        // The bar is measured against total, not count, and each step is capped at count; with a
        // count of 100 and a piece of 64 it reports 64, then 100.
        Gauge(view, std::min<uint64_t>(uint64_t(off) + piece, count), total);
    }
}

std::vector<std::pair<uint32_t, uint32_t>> OutsideRomAreas(uint32_t from, uint32_t to) {
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    // When to <= from the list is empty.
    if (to > from) pieces.emplace_back(from, to);
    // With the ROM option anything other than 1, the range is returned uncut.
    if (ProjectSettings.RomEnable != 1) return pieces;
    for (const RomAreaType &area : ProjectSettings.RomAreas) {
        if (area.Size == 0) continue;
        // hi is computed in 64 bits, so Address + Size cannot wrap past 2^32.
        const uint64_t lo = area.Address, hi = uint64_t(area.Address) + area.Size;
        std::vector<std::pair<uint32_t, uint32_t>> next;
        for (auto [a, b] : pieces) {
            // A piece wholly inside an area yields nothing, and one that straddles it keeps both
            // sides. For example, [0, 0x1000) with an area at 0x400 of size 0x100 gives [0, 0x400)
            // and [0x500, 0x1000).
            if (a < lo) next.emplace_back(a, uint32_t(std::min<uint64_t>(b, lo)));
            if (b > hi) next.emplace_back(uint32_t(std::max<uint64_t>(a, hi)), b);
        }
        pieces = next;
    }
    return pieces;
}

void UsbWriteProgramAreas(ProgressView *view) {
    const uint32_t length = uint32_t(CodeMemory.size());
    // total is the full image length, so while ROM areas are skipped the bar finishes below 100.
    // With offset 0, target addresses equal image addresses.
    for (auto [from, to] : OutsideRomAreas(0, length))
        if (to > from) UsbWriteCode(view, from, 0, to - from, length);
}

void UsbUploadBanks(ProgressView *view) {
    for (size_t b = 0; b < BankTable.BankSelectValues.size() && UsbIpConnected; ++b) {
        Caption(view, "Bank " + std::to_string(b) + " upload. Please wait...");
        // The target and the image switch to bank b together, and length is taken after
        // SelectBank, from that bank's image.
        UsbSelectBank(uint8_t(b));
        SelectBank(uint8_t(b));
        const uint32_t length = uint32_t(CodeMemory.size());
        UsbWriteCode(view, 0, 0, length, length);
    }
}

void UsbDownloadBanks(ProgressView *view) {
    // One report over every bank, started anew: an earlier session's differences are not shown as this
    // read-back's.
    CompareReportReset();
    for (size_t b = 0; b < BankTable.BankSelectValues.size() && UsbIpConnected; ++b) {
        Caption(view, "Bank " + std::to_string(b) + " download. Please wait...");
        UsbSelectBank(uint8_t(b));
        // Bank b's image is selected before its read-back: compared with another bank's image, the
        // differences listed would be wrong.
        SelectBank(uint8_t(b));
        UsbReadBackCode(view, 0, 0, uint32_t(CodeMemory.size()));
        // Runs after the read-back, so it sees the image with the target's bytes already stored in
        // it.
        SaveBankImage(uint8_t(b));
    }
    // A link lost during the read ends the compare unfinished: no summary claims a count.
    if (UsbIpConnected) CompareReportSummary();
}

void UsbTransferBanks(ProgressView *view) {
    if (UsbIpConnected && ProjectSettings.Upload == 1) UsbUploadBanks(view);
    if (UsbIpConnected && ProjectSettings.Download == 1) UsbDownloadBanks(view);
    // Both the target and the image return to bank 0, but only while the link is still up.
    if (UsbIpConnected) {
        UsbSelectBank(0);
        SelectBank(0);
    }
}

void UsbTransferProgram(ProgressView *view) {
    const uint32_t length = uint32_t(CodeMemory.size());
    // With flash on, RunFlashSteps does the whole transfer, and the Upload and Download settings
    // are not looked at.
    if (ProjectSettings.FlashEnable == 1) {
        CompareReportReset();
        RunFlashSteps(view);
        // A link lost during the sequence ends the compare unfinished: no summary claims a count.
        if (UsbIpConnected) CompareReportSummary();
        return;
    }
    if (ProjectSettings.Upload == 1) {
        Caption(view, "Program memory upload. Please wait...");
        Gauge(view, 0, 1);
        // The link is not checked first here, because UsbWriteCode returns at once without it.
        UsbWriteProgramAreas(view);
    }
    // Download reads the whole image back. Only without Download are the ROM areas read, each at
    // its own address with offset 0.
    if (UsbIpConnected && ProjectSettings.Download == 1) {
        CompareReportReset();
        Caption(view, "Program memory download. Please wait...");
        UsbReadBackCode(view, 0, 0, length);
        if (UsbIpConnected) CompareReportSummary();
    } else if (UsbIpConnected && ProjectSettings.RomEnable == 1) {
        CompareReportReset();
        for (const RomAreaType &area : ProjectSettings.RomAreas)
            if (area.Size > 0) UsbReadBackCode(view, area.Address, 0, area.Size);
        if (UsbIpConnected) CompareReportSummary();
    }
}
