// UART 0 and UART 1: byte times per mode and baud source, the output stream and the terminal hook,
// the receive queue, and the byte stream of a compiled program against the reference simulator.
#include "tests/model/periph_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2sim.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"

namespace uart_test {

namespace {

constexpr uint8_t RI = 0x01, TI = 0x02, REN = 0x10;

class UartTest : public PeriphFixture {
  protected:
    // The program writes `byte` to SBUF (UART 0) or SBUF1 (UART 1).
    static void WriteSbuf(int port, uint8_t byte) {
        if (port == 0) {
            CpuState.Uart0TxByte = byte;
            StepAccesses.SfrWritten = &SfrAt(SfrAddrSBUF);
        } else {
            CpuState.Uart1TxByte = byte;
            StepAccesses.SfrWritten = &SfrAt(SfrAddrSBUF1);
        }
    }
    static uint8_t &Scon(int port) { return Sfr(port == 0 ? SfrAddrSCON : SfrAddrSCON1); }
    // One clock period of timers 1 and 2 and both ports, in the step driver's order.
    static void Clock() {
        Timer1Tick();
        if (CpuState.Peripherals[PI_TIMER2].Enabled == 1) Timer2Tick();
        Uart0Tick();
        Uart1Tick();
    }
    // Timer 1 as baud generator: mode 2, reload 0xFD, running.
    static void Timer1Baud() {
        Sfr(SfrAddrTMOD) = 0x20;
        Sfr(SfrAddrTH1) = Sfr(SfrAddrTL1) = 0xFD;
        Sfr(SfrAddrTCON) = 0x40;
    }
};

// Timer 1 overflows from the SBUF write until TI, by port, mode and SMOD.
TEST_F(UartTest, ByteTakesItsModesCountOfTimer1Overflows) {
    struct Case {
        int port;
        uint8_t mode; // SCON bits 7..6
        bool smod;
        int overflows;
    } cases[] = {
        {0, 1, false, 288}, {0, 1, true, 144}, {0, 3, false, 320}, {0, 3, true, 160},
        {1, 1, false, 288}, {1, 1, true, 144}, {1, 3, false, 320}, {1, 3, true, 160},
    };
    for (const Case &c : cases) {
        SetUp();
        Timer1Baud();
        Sfr(SfrAddrPCON) = c.smod ? 0x80 : 0x00;
        Scon(c.port) = static_cast<uint8_t>(c.mode << 6);
        WriteSbuf(c.port, 'x');
        int overflows = 0;
        while (!(Scon(c.port) & TI) && overflows < 1000) {
            Clock();
            overflows += CpuState.T1OverflowPulse;
        }
        EXPECT_EQ(overflows, c.overflows)
            << "UART " << c.port << " mode " << int(c.mode) << " SMOD " << c.smod;
        EXPECT_EQ((c.port == 0 ? Uart0TermBuffer : Uart1TermBuffer).Text(), "x");
    }
}

TEST_F(UartTest, PrescaledModesTakeTheirClockPeriods) {
    struct Case {
        int port;
        uint8_t scon;
        uint8_t pcon;
        int clocks; // from a prescaler phase of 0
    } cases[] = {
        {0, 0x00, 0x00, 120}, // mode 0: 10 groups of 12
        {1, 0x00, 0x00, 120},
        {0, 0x80, 0x00, 288 * 32}, // mode 2 sends for 288 counts of 32 clock periods
        {0, 0x80, 0x80, 144 * 32}, // by 2 with SMOD
        {1, 0x80, 0x80, 144 * 32},
    };
    for (const Case &c : cases) {
        SetUp();
        Scon(c.port) = c.scon;
        Sfr(SfrAddrPCON) = c.pcon;
        WriteSbuf(c.port, 'm');
        int clocks = 0;
        while (!(Scon(c.port) & TI) && clocks < 20000) {
            Clock();
            ++clocks;
        }
        EXPECT_EQ(clocks, c.clocks) << "UART " << c.port << " SCON " << int(c.scon) << " PCON "
                                    << int(c.pcon);
    }
}

// With the 8052 timer 2 enabled, TCLK and RCLK move each direction of UART 0 onto its overflows.
TEST_F(UartTest, Timer2ClocksTheDirectionsItsTclkAndRclkSelect) {
    struct Case {
        uint8_t t2con;
        bool txDone, rxDone;
    } cases[] = {{0x34, true, true}, {0x14, true, false}, {0x24, false, true}};
    for (const Case &c : cases) {
        SetUp();
        CpuState.Peripherals[PI_TIMER2].Enabled = 1;
        Sfr(SfrAddrT2CON) = c.t2con;
        Sfr(SfrAddrRCAP2L) = Sfr(SfrAddrRCAP2H) = 0xFF; // a pulse every count
        Sfr(SfrAddrTL2) = Sfr(SfrAddrTH2) = 0xFF;
        Sfr(SfrAddrPCON) = 0x80;
        Scon(0) = 0x40 | REN; // mode 1; timer 1 stays stopped
        WriteSbuf(0, 'y');
        Uart0RxQueue.Push('z');
        Repeat(144 * 12 + 12, Clock);
        EXPECT_EQ((Scon(0) & TI) != 0, c.txDone) << "T2CON " << int(c.t2con);
        EXPECT_EQ((Scon(0) & RI) != 0, c.rxDone) << "T2CON " << int(c.t2con);
    }
}

TEST_F(UartTest, SentByteGoesToTheStreamAndToAnOpenTerminalOnly) {
    static std::string shown;
    shown.clear();
    Uart0TerminalHooks.SendChar = [](uint8_t byte) { shown.push_back(static_cast<char>(byte)); };
    Scon(0) = 0x00; // mode 0
    for (bool open : {false, true, false}) {
        Uart0TermOpen = open;
        WriteSbuf(0, open ? 'O' : 'c');
        Repeat(132, Clock);
    }
    Uart0TermOpen = false;
    EXPECT_EQ(Uart0TermBuffer.Text(), "cOc");
    EXPECT_EQ(shown, "O");
}

// A core may place SCON, SBUF and PCON elsewhere: once the settings are updated UART 0 takes the
// write mark, sets TI and receives there.
TEST_F(UartTest, Uart0UsesTheRegistersWhereTheCorePlacesThem) {
    SfrAddrSCON = 0xA1;
    SfrAddrSBUF = 0xA2;
    SfrAddrPCON = 0xA3;
    UpdateSimConfig();
    Timer1Baud();
    Sfr(SfrAddrPCON) = 0x80; // SMOD: 144 overflows a byte
    Scon(0) = 0x50;          // mode 1, REN
    ASSERT_TRUE(Uart0TypeChar('r'));
    WriteSbuf(0, 's');
    int overflows = 0;
    while (!(Scon(0) & TI) && overflows < 1000) {
        Clock();
        overflows += CpuState.T1OverflowPulse;
    }
    EXPECT_EQ(overflows, 144);
    EXPECT_EQ(Uart0TermBuffer.Text(), "s");
    EXPECT_EQ(Scon(0), 0x50 | TI | RI);
    EXPECT_EQ(Sfr(SfrAddrSBUF), 'r');
    EXPECT_EQ(Sfr(0x98), 0);
    EXPECT_EQ(Sfr(0x99), 0);
}

TEST_F(UartTest, SecondWriteBeforeTiSendsTheLastByteOnce) {
    Scon(0) = 0x00;
    WriteSbuf(0, 'a');
    Repeat(60, Clock);
    WriteSbuf(0, 'b');
    Repeat(200, Clock);
    EXPECT_EQ(Uart0TermBuffer.Text(), "b");
}

// Typed characters wait in the queue until the program has reception on and has taken the
// previous one; none is overwritten or lost.
TEST_F(UartTest, ReceiverTakesTheNextByteOnlyWhenRenIsSetAndRiIsClear) {
    for (int port : {0, 1}) {
        SetUp();
        Timer1Baud();
        Sfr(SfrAddrPCON) = 0x80;
        Scon(port) = 0x40; // mode 1, REN clear
        RxQueueType &queue = port == 0 ? Uart0RxQueue : Uart1RxQueue;
        const uint8_t sbuf = port == 0 ? SfrAddrSBUF : SfrAddrSBUF1;
        for (char c : std::string("abc"))
            ASSERT_TRUE(port == 0 ? Uart0TypeChar(c) : Uart1TypeChar(c));
        const int byteTime = 3 * 12 * 320 + 36;
        Repeat(byteTime, Clock);
        EXPECT_FALSE(Scon(port) & RI) << "UART " << port << ": REN is clear";
        EXPECT_EQ(queue.Count(), 3u);

        Scon(port) |= REN;
        std::string received;
        for (int i = 0; i < 3; ++i) {
            Repeat(byteTime, Clock);
            ASSERT_TRUE(Scon(port) & RI) << "UART " << port << " byte " << i;
            Repeat(byteTime, Clock); // RI still set: the next byte waits
            EXPECT_EQ(queue.Count(), 2u - i);
            received.push_back(static_cast<char>(Sfr(sbuf)));
            Scon(port) &= static_cast<uint8_t>(~RI);
        }
        EXPECT_EQ(received, "abc") << "UART " << port;
    }
}

TEST_F(UartTest, Mode0ReceivesNothing) {
    Scon(0) = REN;
    Uart0RxQueue.Push('q');
    Repeat(5000, Clock);
    EXPECT_FALSE(Scon(0) & RI);
    EXPECT_EQ(Uart0RxQueue.Count(), 1u);
}

TEST_F(UartTest, FullQueueRefusesTheKeyAndKeepsWhatItHolds) {
    std::string typed;
    int refused = 0;
    for (int i = 0; i < 130; ++i) {
        const char c = static_cast<char>('!' + i % 90);
        if (Uart0TypeChar(c))
            typed.push_back(c);
        else
            ++refused;
    }
    EXPECT_EQ(typed.size(), RxQueueType::Capacity);
    EXPECT_EQ(refused, 30);

    Scon(0) = 0x80 | REN; // mode 2
    std::string received;
    for (int i = 0; i < 200000 && received.size() < typed.size(); ++i) {
        Clock();
        if (Scon(0) & RI) {
            received.push_back(static_cast<char>(Sfr(SfrAddrSBUF)));
            Scon(0) &= static_cast<uint8_t>(~RI);
        }
    }
    EXPECT_EQ(received, typed);
}

// SMOD switched while a mode 2 byte is under way (the count then goes past the odd target).
TEST_F(UartTest, SmodToggledMidByteStillEndsTheByte) {
    Scon(0) = 0x80;
    WriteSbuf(0, 's');
    Repeat(32 * 7, Clock); // 7 counts by 1
    Sfr(SfrAddrPCON) = 0x80;
    int clocks = 0;
    while (!(Scon(0) & TI) && clocks < 20000) {
        Clock();
        ++clocks;
    }
    EXPECT_EQ(clocks, 141 * 32);
    EXPECT_EQ(Uart0TermBuffer.Text(), "s");
}

// ---------------------------------------------------------------------------------------------
// A compiled program printing through UART 0 with timer 1 as baud generator and timer 0
// interrupts running: its bytes equal what the reference simulator's serial port wrote.

std::string FixturePath(const std::string &name) {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/sdcc/" + name;
}

uint32_t SymbolAddress(const std::string &mapPath, const std::string &symbol) {
    std::ifstream map(mapPath);
    std::string line;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string space, address, name;
        if (fields >> space >> address >> name && space == "C:" && name == symbol)
            return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    }
    return 0;
}

std::string S51SerialOutput(const std::string &ihx, uint32_t stop) {
    char out[] = "/tmp/vexo_uart_XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) return "";
    close(fd);
    char command[1024];
    std::snprintf(command, sizeof command,
                  "printf 'break 0x%x\\nrun\\nquit\\n' | timeout 120 s51 -t 8052 -S uart=0,out=%s '%s' "
                  ">/dev/null 2>&1",
                  stop, out, ihx.c_str());
    const int status = std::system(command);
    std::ifstream file(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(out);
    return status == 0 ? text : "";
}

TEST_F(UartTest, CompiledProgramSendsWhatTheReferenceSimulatorSends) {
    if (std::system("command -v s51 >/dev/null 2>&1") != 0) GTEST_SKIP() << "s51 is not installed";
    const uint32_t done = SymbolAddress(FixturePath("uart.map"), "_done");
    ASSERT_NE(done, 0u);
    const std::string expected = S51SerialOutput(FixturePath("uart.ihx"), done);
    ASSERT_GT(expected.size(), 100u);

    for (uint8_t architecture : {ARCH_GARRET, ARCH_ARVEL}) {
        ResetGlobalState();
        ProjectSettings.Architecture = architecture;
        ASSERT_TRUE(ReadHexImage(FixturePath("uart.ihx"), CodeMemory).Ok);
        ApplyBuiltinCore();
        SimReset();
        for (PeripheralIndex p : {PI_TIMER0, PI_TIMER1, PI_UART0})
            CpuState.Peripherals[p].Enabled = 1;
        UpdateSimConfig();
        for (long steps = 0; CpuState.Pc != done && steps < 50000000; ++steps)
            SimStep();
        ASSERT_EQ(CpuState.Pc, done);
        EXPECT_EQ(Uart0TermBuffer.Text(), expected) << "architecture " << int(architecture);
    }

    // The headless runner enables the same peripherals by their keys.
    const char *binary = std::getenv("VEXO_BINARY_DIR");
    char out[] = "/tmp/vexo_simrun_uart_XXXXXX";
    const int fd = mkstemp(out);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string command = std::string(binary ? binary : "build/test") +
                                "/tests/support/simrun/simrun --enable TIMER0,TIMER1,UART0 --uart0-out " +
                                out + " --until " + std::to_string(done) + " '" + FixturePath("uart.ihx") +
                                "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out, std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(out);
    EXPECT_EQ(sent, expected);
}

} // namespace

} // namespace uart_test
