#pragma once
// The banked SDCC program of tests/fixtures/sdcc/banks on a board wired for banking as the driver's
// options below say: four banks, selected by the values 0 to 3 in P1, share the bank area
// 0x8000..0xFFFF. The board starts without the program: the host loads each bank's file (bankN.ihx, the
// common code and that bank's code) at that bank's code addresses, and the driver's transfer brings the
// common code and the banks to the board. The program selects each bank in turn and calls its entry at
// 0x8000, for ever.

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/agdihost/agdihost.h"
#include "tests/support/qlbsim/board_target.h"

namespace agditest {

inline constexpr unsigned kBanks = 4;
inline constexpr uint8_t kBankSelectSfr = 0x90; // P1
// The driver's banking options for the board.
inline constexpr const char *kFourBanks = " -BE1 -BX4 -BS32768 -BK65536 -BR144 -B0 -B1 -B2 -B3";
// Each bank's entry: 0x8000 MOV DPTR,#calls+bank / 8003 MOVX A,@DPTR / 8004 MOV R7,A / 8005 INC R7 /
// 8006 MOV DPTR,#calls+bank / 8009 MOV A,R7 / 800A MOVX @DPTR,A / 800B RET. Past it, each bank's own
// constants at 0x8010..0x804F and 0xFFC0..0xFFFF.
inline constexpr uint32_t kBankEntry = 0x8000;

// A code address as the host gives it for a bank.
constexpr uint32_t HostCode(unsigned bank, uint32_t offset) {
    return 0xFF000000 | (0x80u + bank) << 16 | (offset & 0xFFFF);
}

// The board's target: the core without a program, wired for the four banks.
std::unique_ptr<qlbsim::BoardTarget> BankedTarget();
// Bytes [from, to) of the program as bank `bank` has it (0 where its file has none).
std::vector<uint8_t> BankBytes(unsigned bank, uint32_t from, uint32_t to);
// Bytes [from, to) of a bank as the board holds it, whichever bank is selected.
std::vector<uint8_t> BoardBankBytes(qlbsim::BoardTarget &target, unsigned bank, uint32_t from, uint32_t to);
// Every bank's program written as a host loads it: one AG_MemAcc code 3 per data record of its file, at
// that bank's addresses; false when a write failed.
bool LoadBanks(agdihost::AgdiHost &host);
// How often each bank's code has counted its calls (calls[] in external RAM).
std::vector<uint8_t> BankCalls(qlbsim::BoardTarget &target);

} // namespace agditest
