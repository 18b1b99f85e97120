// A board wired for code banking (CoreTarget::wireBanks): code the board writes and reads in the bank
// area lies in the bank that the select SFR's value picks, the common area is one for every bank, the
// core runs the selected bank's code, a 0xA5 halts the core only in its own bank, a reset selects by the
// SFR's reset value, and the RS-232 side reaches the same banks as the USB side.
#include "board/channel.h"
#include "board/inprocess_pipes.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/qlbsim/locked_target.h"
#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/serial_board.h"

#include <gtest/gtest.h>

#include <string>

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace banked_board_test {

using namespace board;

// Four banks selected by the values 0 to 3 in P1, the bank area 0x8000..0xFFFF.
qlbsim::BankWiring FourBanks() {
    return {0x90, 0x8000, 0x10000, {0, 1, 2, 3}};
}

// The common code: calls bank 1's 0x8000, then bank 2's, then with a P1 value that no bank has (bank 2
// stays selected) 0x8000 again, and waits at kDone.
// 0000 MOV P1,#1 / LCALL 8000h / MOV P1,#2 / LCALL 8000h / MOV P1,#42h / LCALL 8000h / 0012 SJMP $
const Bytes kCommon{0x75, 0x90, 0x01, 0x12, 0x80, 0x00, 0x75, 0x90, 0x02, 0x12,
                    0x80, 0x00, 0x75, 0x90, 0x42, 0x12, 0x80, 0x00, 0x80, 0xFE};
constexpr uint32_t kDone = 0x12;

// Bank b's code at 0x8000: INC 30h+b / RET.
Bytes BankCode(unsigned bank) {
    return {0x05, uint8_t(0x30 + bank), 0x22};
}

struct BankedBench {
    explicit BankedBench(const qlbsim::BankWiring &wiring = FourBanks())
        : target(1), locked(target), qlb(locked) {
        std::string error;
        EXPECT_TRUE(target.wireBanks(wiring, error)) << error;
        EXPECT_TRUE(pipes.open());
    }
    Reply ask(const Bytes &request) {
        Reply reply;
        EXPECT_EQ(channel.transact(request, reply, kVexoLinkProfile.reply), ReplyStatus::Ok);
        return reply;
    }
    void select(uint8_t value) { ask(WriteRequest(CMD_WRITE_SFR, 0x90, Bytes{value})); }
    void write(uint32_t address, const Bytes &data) {
        EXPECT_TRUE(channel.writeCodeBlock(Firmware::Current, address, data));
    }
    Bytes read(uint32_t address, uint8_t count) {
        const Reply reply = ask(ReadRequest(CMD_READ_CODE, address, count));
        return Bytes(reply.bytes.begin(), reply.bytes.begin() + reply.length);
    }
    Bytes stream(uint32_t address, size_t count) {
        Bytes out(count);
        EXPECT_EQ(channel.streamCode(address, out, kVexoLinkProfile.reply, 0).received, count);
        return out;
    }
    // The common code and every bank's, sent as a host sends them: a block write per bank selected.
    void load() {
        write(0, kCommon);
        for (unsigned bank = 0; bank < 4; ++bank) {
            select(uint8_t(bank));
            write(0x8000, BankCode(bank));
        }
        select(0);
    }
    uint8_t idm(uint8_t address) { return ask(ReadRequest(CMD_READ_DATA, address, 1)).bytes[0]; }

    qlbsim::CoreTarget target;
    qlbsim::LockedTarget locked;
    qlbsim::QlbBoard qlb;
    InProcessPipes pipes{qlb};
    ManualLinkClock clock;
    BoardChannel channel{pipes, clock};
};

} // namespace banked_board_test

using banked_board_test::BankedBench;
using namespace board;

// Each bank's bytes at both ends of the bank area, written with block writes, single writes and at an
// address whose bits 16 to 23 are set (not wired); common bytes written while another bank is selected.
// Every read form of each bank shows that bank's bytes and the common ones.
TEST(BankedBoard, CodeInTheBankAreaLiesInTheSelectedBankAndTheRestIsCommon) {
    BankedBench b;
    for (unsigned bank = 0; bank < 4; ++bank) {
        b.select(uint8_t(bank));
        b.write(0x8000, {uint8_t(0xB0 + bank), uint8_t(bank)});
        EXPECT_TRUE(b.channel.send(WriteRequest(CMD_WRITE_CODE, 0xFFFF, Bytes{uint8_t(0xE0 + bank)})));
        b.write(0x818100 + bank, {uint8_t(0xC0 + bank)});
    }
    b.select(2);
    b.write(0x7FFF, {0x77});
    b.write(0x010100, {0x66});
    for (unsigned bank = 0; bank < 4; ++bank) {
        SCOPED_TRACE("bank " + std::to_string(bank));
        b.select(uint8_t(bank));
        const Bytes expected{0x77, uint8_t(0xB0 + bank), uint8_t(bank)};
        EXPECT_EQ(b.read(0x7FFF, 3), expected);
        EXPECT_EQ(b.stream(0x7FFF, 3), expected);
        EXPECT_EQ(b.read(0x827FFF, 3), expected) << "bits 16 to 23 not wired";
        EXPECT_EQ(b.read(0xFFFF, 1), Bytes{uint8_t(0xE0 + bank)});
        EXPECT_EQ(b.read(0x8100 + bank, 1), Bytes{uint8_t(0xC0 + bank)});
        EXPECT_EQ(b.read(0x0100, 1), Bytes{0x66}) << "the common area";
        for (unsigned other = 0; other < 4; ++other)
            EXPECT_EQ(b.target.readBankCode(other, 0x8000), 0xB0 + other) << "bank " << other << " unchanged";
    }
}

// The core fetches the selected bank's code: bank 1's and bank 2's are called, bank 2's twice (a P1
// value that no bank has leaves it selected), banks 0 and 3 never.
TEST(BankedBoard, TheCoreRunsTheSelectedBanksCode) {
    BankedBench b;
    b.load();
    b.ask(RunToRequest(banked_board_test::kDone));
    EXPECT_EQ(b.ask(CommandRequest(CMD_POLL)).bytes[0], RS_BREAK);
    EXPECT_EQ(DecodePc(b.ask(CommandRequest(CMD_READ_PC)).view(), 0, 2), banked_board_test::kDone);
    EXPECT_EQ((Bytes{b.idm(0x30), b.idm(0x31), b.idm(0x32), b.idm(0x33)}), (Bytes{0, 1, 2, 0}));
}

// A 0xA5 written into bank 2 halts the core when it enters bank 2, not when bank 1's code at the same
// address runs.
TEST(BankedBoard, AnOpcodeBreakpointHaltsOnlyInItsBank) {
    BankedBench b;
    b.load();
    b.select(2);
    b.write(0x8000, {kBreakOpcode});
    b.select(0);
    EXPECT_EQ(b.ask(CommandRequest(CMD_GO)).bytes[0], RS_RUNNING);
    const Reply halted = b.ask(CommandRequest(CMD_POLL));
    EXPECT_EQ(halted.bytes[0], RS_BREAK);
    EXPECT_EQ(DecodePc(halted.view(), 1, 2), 0x8000u);
    EXPECT_EQ(b.ask(ReadRequest(CMD_READ_SFR, 0x90, 1)).bytes[0], 2) << "in bank 2";
    EXPECT_EQ(b.idm(0x31), 1) << "bank 1's code ran";
    EXPECT_EQ(b.target.readBankCode(1, 0x8000), 0x05);
}

// A reset gives the select SFR its reset value, which selects the bank that has it (P1 resets to 0xFF).
TEST(BankedBoard, AResetSelectsByTheSfrsResetValue) {
    BankedBench b({0x90, 0x8000, 0x10000, {0xFF, 0x01}});
    b.select(0x01);
    b.write(0x8000, {0x11});
    b.ask(CommandRequest(CMD_RESET_DEBUG));
    b.write(0x8000, {0x22});
    EXPECT_EQ(b.target.readBankCode(0, 0x8000), 0x22);
    EXPECT_EQ(b.target.readBankCode(1, 0x8000), 0x11);
}

// The serial side selects a bank with its SFR write and fetches that bank's code; the USB side then
// reads the same bank.
TEST(BankedBoard, TheSerialSideReachesTheSameBanks) {
    BankedBench b;
    b.load();
    qlbsim::QlbBoard serialQlb(b.locked);
    qlbsim::SerialBoard serial(serialQlb);
    // SFR space, address P1, write 2; code space, address 0x008001, fetch and send.
    const Bytes frames{0x00, 0x08, 0x18, 0x00, 0x90, 0x0A, 0x00, 0x02, 0x07, 0x00, 0x04,
                       0x18, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x0A, 0x05, 0x02};
    EXPECT_EQ(serial.receive(frames), Bytes{0x32}) << "bank 2's INC operand";
    EXPECT_EQ(b.read(0x8001, 1), Bytes{0x32});
}

TEST(BankedBoard, WiringsTheBoardCannotTakeAreRefused) {
    const struct {
        const char *what;
        qlbsim::BankWiring wiring;
        uint8_t architecture;
    } cases[] = {
        {"no SFR", {0x7F, 0x8000, 0x10000, {0, 1}}, 1},
        {"an empty area", {0x90, 0x8000, 0x8000, {0, 1}}, 1},
        {"an area past the bus", {0x90, 0x8000, 0x10001, {0, 1}}, 1},
        {"no bank", {0x90, 0x8000, 0x10000, {}}, 1},
        {"256 banks", {0x90, 0x8000, 0x10000, std::vector<uint8_t>(256)}, 1},
        {"a 24-bit core", {0x90, 0x8000, 0x10000, {0, 1}}, 3},
    };
    for (const auto &c : cases) {
        qlbsim::CoreTarget target(c.architecture);
        std::string error;
        EXPECT_FALSE(target.wireBanks(c.wiring, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(target.banked()) << c.what;
    }
}
