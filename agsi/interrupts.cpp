/*
 * Describes each interrupt source once as a constant InterruptDefinition and lists, per build, the
 * sources the host is given. Source lays a vector, a name, four bit references (mode, request,
 * enable, priority), a rank and a clear flag out in the definition's field order. Some sources sit
 * in several lists, and some pairs share a vector. Each list points at namespace-scope constants,
 * which live as long as the library, as the host's keeping of the pointers needs.
 */
#include "agsi/interrupts.h"

namespace agsi {

namespace {

// One bit of an SFR: the SFR address, the mask that selects the bit, and the label the host shows
// for it.
struct BitRef {
    uint32_t sfr, mask;
    const char *name = "Pri"; // priority bits carry this label instead of a name
};
// Sources without a mode bit pass SFR 0, mask 0 and an empty label, so they do not pick up the
// "Pri" default.
constexpr BitRef NoModeBit = {0, 0, ""};

// rank: the natural priority, 15 = highest; requestClear: the host clears the request flag on entry.
constexpr InterruptDefinition Source(uint32_t vector, const char *name, BitRef mode, BitRef request,
                                     BitRef enable, BitRef priority, uint32_t rank, uint32_t requestClear) {
    // Fields are filled in order: vector and name, then SFR, mask and label of the mode, request,
    // enable and priority bits, a constant 0, the rank shifted left by 16 (rank 15 gives 0xF0000)
    // and the clear flag.
    return {vector,        name,          mode.sfr,   mode.mask,   mode.name,   request.sfr,
            request.mask,  request.name,  enable.sfr, enable.mask, enable.name, priority.sfr,
            priority.mask, priority.name, 0,          rank << 16,  requestClear};
}

// Vector, name; mode bit, request flag, enable bit (SFR, mask, name); priority bit (SFR, mask); rank; clear.
const InterruptDefinition InterruptINT0 =
    Source(0x03, "INT0", {0x88, 0x01, "IT0"}, {0x88, 0x02, "IE0"}, {0xA8, 0x01, "EX0"}, {0xB8, 0x01}, 15, 1);
const InterruptDefinition InterruptTimer0 =
    Source(0x0B, "Timer 0", NoModeBit, {0x88, 0x20, "TF0"}, {0xA8, 0x02, "ET0"}, {0xB8, 0x02}, 14, 1);
const InterruptDefinition InterruptINT1 =
    Source(0x13, "INT1", {0x88, 0x04, "IT1"}, {0x88, 0x08, "IE1"}, {0xA8, 0x04, "EX1"}, {0xB8, 0x04}, 13, 1);
const InterruptDefinition InterruptTimer1 =
    Source(0x1B, "Timer 1", NoModeBit, {0x88, 0x80, "TF1"}, {0xA8, 0x08, "ET1"}, {0xB8, 0x08}, 12, 1);
// RI and TI of Uart0 share vector, enable bit, priority bit and rank and differ only in name and
// request flag; Uart1's pair below follows the same pattern.
const InterruptDefinition InterruptUart0RI =
    Source(0x23, "Uart0 RI", NoModeBit, {0x98, 0x01, "RI0"}, {0xA8, 0x10, "ES0"}, {0xB8, 0x10}, 11, 0);
const InterruptDefinition InterruptUart0TI =
    Source(0x23, "Uart0 TI", NoModeBit, {0x98, 0x02, "TI0"}, {0xA8, 0x10, "ES0"}, {0xB8, 0x10}, 11, 0);
const InterruptDefinition InterruptUart1RI =
    Source(0x33, "Uart1 RI", NoModeBit, {0xC0, 0x01, "RI1"}, {0xA8, 0x40, "ES1"}, {0xB8, 0x40}, 9, 0);
const InterruptDefinition InterruptUart1TI =
    Source(0x33, "Uart1 TI", NoModeBit, {0xC0, 0x02, "TI1"}, {0xA8, 0x40, "ES1"}, {0xB8, 0x40}, 9, 0);
const InterruptDefinition InterruptINT2 =
    Source(0x3B, "INT2", NoModeBit, {0x91, 0x01, "INT2F"}, {0xE8, 0x01, "EINT2"}, {0xF8, 0x01}, 8, 1);
// Timer 2 and T2EX share vector 0x2B, ET2 and rank 10, and T2EX adds EXEN2 as mode bit. Rank 10
// sits above Uart1's rank 9 at vector 0x33, so ranks do not follow vector order.
const InterruptDefinition InterruptTimer2 =
    Source(0x2B, "Timer 2", NoModeBit, {0xC9, 0x01, "TF2"}, {0xA8, 0x20, "ET2"}, {0xB8, 0x20}, 10, 0);
const InterruptDefinition InterruptT2EX = Source(0x2B, "T2EX", {0xC9, 0x04, "EXEN2"}, {0xC9, 0x02, "EXF2"},
                                                 {0xA8, 0x20, "ET2"}, {0xB8, 0x20}, 10, 0);
// This INT3 variant carries I3FR as mode bit; the plain InterruptINT3 further down has none.
const InterruptDefinition InterruptINT3C0 = Source(
    0x43, "INT3/C0", {0xC8, 0x40, "I3FR"}, {0x91, 0x02, "INT3F"}, {0xE8, 0x02, "EINT3"}, {0xF8, 0x02}, 7, 1);
const InterruptDefinition InterruptINT4C1 =
    Source(0x4B, "INT4/C1", NoModeBit, {0x91, 0x04, "INT4F"}, {0xE8, 0x04, "EINT4"}, {0xF8, 0x04}, 6, 1);
const InterruptDefinition InterruptINT5C2 =
    Source(0x53, "INT5/C2", NoModeBit, {0x91, 0x08, "INT5F"}, {0xE8, 0x08, "EINT5"}, {0xF8, 0x08}, 5, 0);
const InterruptDefinition InterruptINT6C3 =
    Source(0x5B, "INT6/C3", NoModeBit, {0x91, 0x10, "INT6F"}, {0xE8, 0x10, "EINT6"}, {0xF8, 0x10}, 4, 0);
const InterruptDefinition InterruptWDT =
    Source(0x63, "WDT", NoModeBit, {0xD8, 0x08, "WDIF"}, {0xE8, 0x20, "EWDI"}, {0xF8, 0x20}, 3, 0);
const InterruptDefinition InterruptI2CM =
    Source(0x6B, "I2CM", NoModeBit, {0x91, 0x40, "I2CMIF"}, {0xE8, 0x40, "EI2CM"}, {0xF8, 0x40}, 2, 0);
const InterruptDefinition InterruptI2CS =
    Source(0x73, "I2CS", NoModeBit, {0x91, 0x80, "I2CSIF"}, {0xE8, 0x80, "EI2CS"}, {0xF8, 0x80}, 1, 0);
// SPI shares vector 0x73, priority bit and rank 1 with I2CS but has its own request and enable
// bits.
const InterruptDefinition InterruptSPI =
    Source(0x73, "SPI", NoModeBit, {0xED, 0x80, "SPIF"}, {0xEC, 0x80, "SPIE"}, {0xF8, 0x80}, 1, 0);
// The same Timer 2 and T2EX sources for the other builds, with their bits in SFR 0xC8 instead of
// 0xC9.
const InterruptDefinition InterruptTimer2_8052 =
    Source(0x2B, "Timer 2", NoModeBit, {0xC8, 0x80, "TF2"}, {0xA8, 0x20, "ET2"}, {0xB8, 0x20}, 10, 0);
const InterruptDefinition InterruptT2EX_8052 = Source(
    0x2B, "T2EX", {0xC8, 0x08, "EXEN2"}, {0xC8, 0x40, "EXF2"}, {0xA8, 0x20, "ET2"}, {0xB8, 0x20}, 10, 0);
const InterruptDefinition InterruptINT3 =
    Source(0x43, "INT3", NoModeBit, {0x91, 0x02, "INT3F"}, {0xE8, 0x02, "EINT3"}, {0xF8, 0x02}, 7, 1);
const InterruptDefinition InterruptINT4 =
    Source(0x4B, "INT4", NoModeBit, {0x91, 0x04, "INT4F"}, {0xE8, 0x04, "EINT4"}, {0xF8, 0x04}, 6, 1);
const InterruptDefinition InterruptINT5 =
    Source(0x53, "INT5", NoModeBit, {0x91, 0x08, "INT5F"}, {0xE8, 0x08, "EINT5"}, {0xF8, 0x08}, 5, 0);
const InterruptDefinition InterruptINT6 =
    Source(0x5B, "INT6", NoModeBit, {0x91, 0x10, "INT6F"}, {0xE8, 0x10, "EINT6"}, {0xF8, 0x10}, 4, 0);

} // namespace

// Only this list uses the 0xC9 Timer 2 pair, the INT3/C0 to INT6/C3 variants, I2CM and SPI; here
// INT2 comes before Timer 2.
const InterruptDefinition *const EskerInterrupts[19] = {
    &InterruptINT0,    &InterruptTimer0,  &InterruptINT1,    &InterruptTimer1, &InterruptUart0RI,
    &InterruptUart0TI, &InterruptUart1RI, &InterruptUart1TI, &InterruptINT2,   &InterruptTimer2,
    &InterruptT2EX,    &InterruptINT3C0,  &InterruptINT4C1,  &InterruptINT5C2, &InterruptINT6C3,
    &InterruptWDT,     &InterruptI2CM,    &InterruptI2CS,    &InterruptSPI,
};

// Brenna and Dunmere hold the same first 15 sources, with Timer 2 before INT2; only the last entry
// differs, WDT here and I2CS in Dunmere.
const InterruptDefinition *const BrennaInterrupts[16] = {
    &InterruptINT0,        &InterruptTimer0,    &InterruptINT1,    &InterruptTimer1,
    &InterruptUart0RI,     &InterruptUart0TI,   &InterruptUart1RI, &InterruptUart1TI,
    &InterruptTimer2_8052, &InterruptT2EX_8052, &InterruptINT2,    &InterruptINT3,
    &InterruptINT4,        &InterruptINT5,      &InterruptINT6,    &InterruptWDT,
};

const InterruptDefinition *const DunmereInterrupts[16] = {
    &InterruptINT0,        &InterruptTimer0,    &InterruptINT1,    &InterruptTimer1,
    &InterruptUart0RI,     &InterruptUart0TI,   &InterruptUart1RI, &InterruptUart1TI,
    &InterruptTimer2_8052, &InterruptT2EX_8052, &InterruptINT2,    &InterruptINT3,
    &InterruptINT4,        &InterruptINT5,      &InterruptINT6,    &InterruptI2CS,
};

const InterruptDefinition *const ArvelInterrupts[7] = {
    &InterruptINT0,    &InterruptTimer0,  &InterruptINT1, &InterruptTimer1,
    &InterruptUart0RI, &InterruptUart0TI, &InterruptWDT,
};

const InterruptDefinition *const CorrinInterrupts[2] = {&InterruptINT0, &InterruptINT1};

} // namespace agsi
