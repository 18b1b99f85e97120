/*
 * Builds the test program's per-bank data from the fixture hex files and gives tests a board and
 * host to run it on. BankRecords parses one bank's file. BankProgram turns those records into a 64
 * KB image per bank, built once. LoadBanks sends the same records through the host at each bank's
 * addresses. BankBytes and BoardBankBytes then compare the expected image with what the simulated
 * board holds, and BankCalls reads each bank's call counter.
 */
#include "tests/agdi/banked_board.h"

#include <string>

#include <gtest/gtest.h>

#include "app/model/hexfile.h"
#include "tests/support/qlbsim/core_target.h"

namespace agditest {

namespace {

const std::string kFolder = VEXO_SOURCE_DIR "/tests/fixtures/sdcc/banks/";
constexpr uint32_t kCalls = 0x0100; // calls[] in external RAM

struct Record {
    uint32_t address;
    std::vector<uint8_t> data;
};

// Parses the file again on every call. A failed read only fails the test's expectation and still
// returns whatever records were collected.
std::vector<Record> BankRecords(unsigned bank) {
    std::vector<Record> records;
    const std::string path = kFolder + "bank" + std::to_string(bank) + ".ihx";
    const platform::ReadReport read =
        ReadHexRecords(path, [&](uint32_t address, const uint8_t *data, size_t n) {
            records.push_back({address, std::vector<uint8_t>(data, data + n)});
        });
    EXPECT_TRUE(read.Ok) << path << ": " << read.Text;
    return records;
}

const std::vector<uint8_t> &BankProgram(unsigned bank) {
    // Built on the first call only; bytes that no record covers stay 0. Addresses wrap to 16 bits,
    // so a record byte at 0x10002 lands at 0x0002.
    static const std::vector<std::vector<uint8_t>> programs = [] {
        std::vector<std::vector<uint8_t>> all(kBanks, std::vector<uint8_t>(0x10000));
        for (unsigned b = 0; b < kBanks; ++b)
            for (const Record &r : BankRecords(b))
                for (size_t i = 0; i < r.data.size(); ++i)
                    all[b][(r.address + i) & 0xFFFF] = r.data[i];
        return all;
    }();
    // at() throws for a bank of kBanks or more.
    return programs.at(bank);
}

} // namespace

std::unique_ptr<qlbsim::BoardTarget> BankedTarget() {
    auto target = std::make_unique<qlbsim::CoreTarget>(1);
    std::string error;
    EXPECT_TRUE(target->wireBanks({kBankSelectSfr, 0x8000, 0x10000, {0, 1, 2, 3}}, error)) << error;
    return target;
}

std::vector<uint8_t> BankBytes(unsigned bank, uint32_t from, uint32_t to) {
    const std::vector<uint8_t> &program = BankProgram(bank);
    // No bounds check: from must not exceed to, and neither may exceed 0x10000.
    return std::vector<uint8_t>(program.begin() + from, program.begin() + to);
}

std::vector<uint8_t> BoardBankBytes(qlbsim::BoardTarget &target, unsigned bank, uint32_t from, uint32_t to) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = from; a < to; ++a)
        bytes.push_back(target.readBankCode(bank, a));
    return bytes;
}

bool LoadBanks(agdihost::AgdiHost &host) {
    bool ok = true;
    for (unsigned bank = 0; bank < kBanks; ++bank)
        for (const Record &r : BankRecords(bank))
            ok = host.write(HostCode(bank, r.address), r.data.data(), uint32_t(r.data.size()), 3) == 0 && ok;
    return ok;
}

std::vector<uint8_t> BankCalls(qlbsim::BoardTarget &target) {
    std::vector<uint8_t> calls;
    for (unsigned bank = 0; bank < kBanks; ++bank)
        calls.push_back(target.readXdm(kCalls + bank));
    return calls;
}

} // namespace agditest
