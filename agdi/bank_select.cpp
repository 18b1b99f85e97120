/*
 * Selects a code bank on the board around a board exchange by way of the bank-select SFR.
 * BoardBankArea clips the option area to 64 KB, and BankSelectValue finds the select byte.
 * InBoardBank reads the SFR under the exchange lock, writes the bank's value only when it differs,
 * runs the access, then writes the saved value back.
 */
#include "agdi/bank_select.h"

#include <algorithm>
#include <mutex>

#include "agdi/board_commands.h"
#include "agdi/driver_state.h"

namespace agdi {

namespace {

constexpr uint32_t kBankSize = 0x10000;

bool SelectSfrValid() {
    const uint32_t sfr = State().options.bankSfr;
    return sfr >= 0x80 && sfr <= 0xFF;
}

uint8_t SelectSfr() {
    return static_cast<uint8_t>(State().options.bankSfr);
}

bool MeetsBankArea(uint32_t offset, uint32_t length) {
    const BankArea area = BoardBankArea();
    // The 64-bit sum keeps a large length from wrapping past zero. With the area [0x8000,
    // 0x10000), offset 0x7FF0 and length 0x20 meet it, since 0x8010 > 0x8000.
    return offset < area.end && uint64_t(offset) + length > area.start;
}

} // namespace

BankArea BoardBankArea() {
    const DriverOptions &o = State().options;
    // The area comes from a stored option string and may hold any value.
    const uint32_t start = std::min<uint32_t>(o.bankStart, kBankSize);
    // The end is raised to at least the start, so start 0x9000 with end 0x8000 gives the empty
    // [0x9000, 0x9000).
    return {start, std::max(start, std::min<uint32_t>(o.bankEnd, kBankSize))};
}

std::optional<uint8_t> BankSelectValue(unsigned bank) {
    const DriverOptions &o = State().options;
    if (!SelectSfrValid() || bank >= std::min<unsigned>(o.bankCount, o.bankSelect.size()))
        return std::nullopt;
    const auto first = o.bankSelect.begin();
    // With select values {1, 2, 1}, bank 2 finds its value at bank 0 and gets nothing.
    if (std::find(first, first + bank, o.bankSelect[bank]) != first + bank) return std::nullopt;
    return o.bankSelect[bank];
}

bool ReadBankSelect(uint8_t &value) {
    return ReadSfrBytes(&value, SelectSfr(), 1);
}

bool WriteBankSelect(uint8_t value) {
    return WriteSfrBytes(&value, SelectSfr(), 1, false);
}

bool BankReachable(unsigned bank, uint32_t offset, uint32_t length) {
    return !MeetsBankArea(offset, length) || (BankSelectValue(bank) && !State().targetRuns);
}

bool InBoardBank(unsigned bank, uint32_t offset, uint32_t length, const std::function<bool()> &access) {
    if (!MeetsBankArea(offset, length)) return access();
    if (!BankReachable(bank, offset, length)) return false;
    const uint8_t value = *BankSelectValue(bank);
    // No other exchange between the selection and its end (the status poll only tries the lock).
    const std::lock_guard lock(ExchangeLock());
    uint8_t saved = 0;
    if (!ReadBankSelect(saved)) return false;
    const bool switched = saved != value;
    if (switched && !WriteBankSelect(value)) return false;
    const bool done = access();
    // The saved value is written back even when the access failed; the result is false if either
    // step failed.
    return (!switched || WriteBankSelect(saved)) && done;
}

} // namespace agdi
