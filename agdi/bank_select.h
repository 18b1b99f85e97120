#pragma once
// The board's code banks. With banking on, the board holds the bank area (-BS to -BK) of every bank at
// the same 16-bit offsets: the bank whose select value (-B i) the bank-select SFR (-BR) holds. The rest
// of the 64 KB is common to all banks. One way of selecting a bank, for the banked transfer and for every
// other banked code exchange.

#include <cstdint>
#include <functional>
#include <optional>

namespace agdi {

// The bank area clipped to the 64 KB of a bank: [start, end), empty when end <= start.
struct BankArea {
    uint32_t start = 0, end = 0;
};
BankArea BoardBankArea();

// The value that selects bank `bank` on the board. Nothing for a bank past the count (-BX), for one whose
// value a lower bank has (selecting it would reach that bank's code), and when -BR names no SFR.
std::optional<uint8_t> BankSelectValue(unsigned bank);

// The bank-select SFR as the target holds it; false when the board did not answer.
bool ReadBankSelect(uint8_t &value);
bool WriteBankSelect(uint8_t value);

// Whether the board's code at the 16-bit offsets [offset, offset + length) of bank `bank` can be reached
// now: outside the bank area always; inside it only for a bank the board can select, and never while the
// board runs the program (it would run on in the bank selected for the exchange, and may switch banks
// itself meanwhile, so that the exchange meets another bank's code).
bool BankReachable(unsigned bank, uint32_t offset, uint32_t length);

// Runs `access`, a board exchange of the code at the 16-bit offsets [offset, offset + length), with bank
// `bank` selected where the range meets the bank area, and puts the bank-select SFR back as the target had
// it: an exchange never changes the program's bank. False when the bank cannot be reached now
// (BankReachable) or the board failed.
bool InBoardBank(unsigned bank, uint32_t offset, uint32_t length, const std::function<bool()> &access);

} // namespace agdi
