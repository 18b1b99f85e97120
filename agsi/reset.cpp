/*
 * Resets each peripheral the build has through ResetSfr and ResetVtr, so one failed write makes
 * the result 0 without stopping the rest. ResetInProgress stays true throughout, which the port
 * and serial callbacks check. Masked writes clear only the bits a group owns in registers shared
 * across groups, such as PCON, IE, EIE, EIP and EIF.
 */
#include "agsi/reset.h"

#include "agsi/buildconfig.h"
#include "agsi/clock.h"
#include "agsi/mdu.h"
#include "agsi/resetwrites.h"
#include "agsi/serial.h"
#include "agsi/sfr.h"
#include "agsi/timer2.h"
#include "agsi/timer2cc.h"
#include "agsi/timers01.h"
#include "agsi/watchdog.h"

namespace agsi {

using namespace sfr;

namespace {

// Only SMOD0, PCON bit 7, belongs to channel 0; channel 1 clears its own bit 6.
void ResetSerial0() {
    ResetSfr(PCON, 0, 0x80);
    ResetSfr(SCON0, 0);
    ResetSfr(SBUF0, 0);
    // With the watches off, the 0xFFFF written to S0IN is not queued as a received byte; the state
    // reset after the writes clears the queue and counters.
    Uart0WatchesOff();
    ResetVtr(Vtr::S0IN, 0xFFFF); // no byte waiting
    Uart0WatchesOn();
    ResetVtr(Vtr::UART0_OV, 0);
    Uart0StateReset();
}

void ResetSerial1() {
    ResetSfr(PCON, 0, 0x40);
    ResetSfr(SCON1, 0);
    ResetSfr(SBUF1, 0);
    Uart1WatchesOff();
    ResetVtr(Vtr::S1IN, 0xFFFF);
    Uart1WatchesOn();
    ResetVtr(Vtr::UART1_OV, 0);
    Uart1StateReset();
}

void ResetSpi() {
    ResetSfr(SPCR, 0);
    ResetSfr(SSCR, 0);
    ResetSfr(SPSR, 0, 0x07);
    ResetSfr(SPDR, 0);
    ResetVtr(Vtr::PORT_SPI, 0);
}

// TCON's low nibble holds IT0, IE0, IT1 and IE1, and IE's 0x05 is EX0 and EX1; 0x3F of EIE and EIP
// covers EINT2 to EINT6 and the watchdog's bit 5.
void ResetInterruptControl(const BuildConfig &config) {
    ResetSfr(TCON, 0, 0x0F);
    ResetSfr(IE, 0, 0x05);
    ResetSfr(IP, 0, 0x05);
    if (!config.Has(ExtendedInterruptControl)) return;
    ResetSfr(EIE, 0, 0x3F);
    ResetSfr(EIP, 0, 0x3F);
    ResetSfr(EIF, 0, 0x1F);
}

void ResetI2cMaster() {
    ResetSfr(I2CMSA, 0);
    ResetSfr(I2CMBUF, 0);
    ResetSfr(I2CMCR, 0, 0x7F); // control and status share the address
    ResetSfr(I2CMCR, 0, 0x1F);
    ResetSfr(I2CMTP, 0, 0x7F);
    ResetSfr(EIE, 0, 0x40);
    ResetSfr(EIP, 0, 0x40);
    ResetSfr(EIF, 0, 0x40);
    ResetVtr(Vtr::PORT_I2CM, 0);
}

// The slave owns bit 7 of EIE, EIP and EIF, the master bit 6.
void ResetI2cSlave() {
    ResetSfr(I2CSADR, 0, 0x7F);
    ResetSfr(I2CSBUF, 0);
    ResetSfr(I2CSCR, 0, 0x03); // control and status share the address
    ResetSfr(I2CSCR, 0, 0x01);
    ResetSfr(EIE, 0, 0x80);
    ResetSfr(EIP, 0, 0x80);
    ResetSfr(EIF, 0, 0x80);
    ResetVtr(Vtr::PORT_I2CS, 0);
}
} // namespace

uint32_t ResetAllPeripherals() {
    const BuildConfig &config = ConfigOf(Build);
    // The result starts again at 1, so a failure from an earlier reset does not carry over.
    StartResetWrites();
    // The models' callbacks stay out while the reset writes their registers.
    ResetInProgress = true;

    ResetSfr(ADDRESSING, 0); // before the clock model's reset reads it
    ClockReset();
    ResetSfr(STATUS, 0);
    // With ResetInProgress set, the port 1 write watch takes the 0xFF latch whole instead of
    // keeping compare-owned bits, and the pins keep what the user set.
    if (config.Has(Ports)) {
        ResetSfr(P0, 0xFF);
        ResetSfr(P1, 0xFF);
        ResetSfr(P2, 0xFF);
        ResetSfr(P3, 0xFF);
    }
    if (config.Has(Timers01)) {
        Timer0StateReset();
        Timer1StateReset();
    }
    if (config.Has(Timer2CC)) Timer2CCStateReset();
    if (config.Has(Timer2)) Timer2StateReset();
    if (config.Has(Watchdog)) WatchdogStateReset();
    if (config.Has(Serial0)) ResetSerial0();
    if (config.Has(Serial1)) ResetSerial1();
    if (config.Has(Spi)) ResetSpi();
    if (config.Has(Mdu)) MduStateReset();
    ResetInterruptControl(config);
    if (config.Has(I2cMaster)) ResetI2cMaster();
    if (config.Has(I2cSlave)) ResetI2cSlave();
    // EA, IE bit 7, is cleared after every model has been reset.
    ResetSfr(IE, 0, 0x80);

    ResetInProgress = false;
    return ResetWritesResult();
}

} // namespace agsi
