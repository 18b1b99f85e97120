/*
 * SFR bytes and named bits, one table per peripheral, that RegisterSfrs passes entry by entry to
 * AgsiDefineSFR; a build's sfrGroups select the tables. Bits of shared registers such as IE, IP,
 * EIE, EIP, EIF, TCON and CKCON sit with the peripheral they serve. Each bound must equal its
 * entry count: a larger one adds zeroed entries with a null name that would still be defined.
 */
#include "agsi/sfrgroups.h"

namespace agsi {

// Only the external interrupts' bits are here: EX0, EX1 and EA in IE, TCON's low nibble, and bits
// 0 to 4 of EIE, EIP and EIF for interrupts 2 to 6.
const SfrDefinition InterruptControlSfrs[31] = {
    Byte("IE", 0xA8),      Byte("IP", 0xB8),      Byte("TCON", 0x88),    Byte("EIE", 0xE8),
    Byte("EIP", 0xF8),     Byte("EIF", 0x91),     Byte("CKCON", 0x8E),   Bit("EX0", 0xA8, 0),
    Bit("EX1", 0xA8, 2),   Bit("EA", 0xA8, 7),    Bit("PX0", 0xB8, 0),   Bit("PX1", 0xB8, 2),
    Bit("IT0", 0x88, 0),   Bit("IE0", 0x88, 1),   Bit("IT1", 0x88, 2),   Bit("IE1", 0x88, 3),
    Bit("EINT2", 0xE8, 0), Bit("EINT3", 0xE8, 1), Bit("EINT4", 0xE8, 2), Bit("EINT5", 0xE8, 3),
    Bit("EINT6", 0xE8, 4), Bit("PINT2", 0xF8, 0), Bit("PINT3", 0xF8, 1), Bit("PINT4", 0xF8, 2),
    Bit("PINT5", 0xF8, 3), Bit("PINT6", 0xF8, 4), Bit("INT2F", 0x91, 0), Bit("INT3F", 0x91, 1),
    Bit("INT4F", 0x91, 2), Bit("INT5F", 0x91, 3), Bit("INT6F", 0x91, 4),
};

// Each port is its byte followed by its eight bits: 9 entries times 4 ports gives the bound of 36.
const SfrDefinition PortSfrs[36] = {
    Byte("P0", 0x80),     Bit("P0_0", 0x80, 0), Bit("P0_1", 0x80, 1), Bit("P0_2", 0x80, 2),
    Bit("P0_3", 0x80, 3), Bit("P0_4", 0x80, 4), Bit("P0_5", 0x80, 5), Bit("P0_6", 0x80, 6),
    Bit("P0_7", 0x80, 7), Byte("P1", 0x90),     Bit("P1_0", 0x90, 0), Bit("P1_1", 0x90, 1),
    Bit("P1_2", 0x90, 2), Bit("P1_3", 0x90, 3), Bit("P1_4", 0x90, 4), Bit("P1_5", 0x90, 5),
    Bit("P1_6", 0x90, 6), Bit("P1_7", 0x90, 7), Byte("P2", 0xA0),     Bit("P2_0", 0xA0, 0),
    Bit("P2_1", 0xA0, 1), Bit("P2_2", 0xA0, 2), Bit("P2_3", 0xA0, 3), Bit("P2_4", 0xA0, 4),
    Bit("P2_5", 0xA0, 5), Bit("P2_6", 0xA0, 6), Bit("P2_7", 0xA0, 7), Byte("P3", 0xB0),
    Bit("P3_0", 0xB0, 0), Bit("P3_1", 0xB0, 1), Bit("P3_2", 0xB0, 2), Bit("P3_3", 0xB0, 3),
    Bit("P3_4", 0xB0, 4), Bit("P3_5", 0xB0, 5), Bit("P3_6", 0xB0, 6), Bit("P3_7", 0xB0, 7),
};

// TR0, TF0, TR1 and TF1 are TCON's high nibble; T0M and T1M are CKCON bits 3 and 4.
const SfrDefinition Timer01Sfrs[15] = {
    Byte("TMOD", 0x89),  Byte("TL0", 0x8A),   Byte("TH0", 0x8C),   Bit("TR0", 0x88, 4), Bit("TF0", 0x88, 5),
    Bit("TR1", 0x88, 6), Bit("TF1", 0x88, 7), Bit("T0M", 0x8E, 3), Bit("ET0", 0xA8, 1), Bit("PT0", 0xB8, 1),
    Byte("TL1", 0x8B),   Byte("TH1", 0x8D),   Bit("T1M", 0x8E, 4), Bit("ET1", 0xA8, 3), Bit("PT1", 0xB8, 3),
};

// TL2, TH2 and T2CON also appear in Timer2Sfrs with another T2CON layout, and CRCL and CRCH take
// the addresses Timer2Sfrs calls RLDL and RLDH.
const SfrDefinition Timer2CCSfrs[33] = {
    Byte("TL2", 0xCC),    Byte("TH2", 0xCD),    Byte("CRCL", 0xCA),    Byte("CRCH", 0xCB),
    Byte("CCL1", 0xC2),   Byte("CCH1", 0xC3),   Byte("CCL2", 0xC4),    Byte("CCH2", 0xC5),
    Byte("CCL3", 0xC6),   Byte("CCH3", 0xC7),   Byte("T2CON", 0xC8),   Byte("CCEN", 0xCE),
    Byte("T2IF", 0xC9),   Bit("T2I0", 0xC8, 0), Bit("T2I1", 0xC8, 1),  Bit("T2CM", 0xC8, 2),
    Bit("T2R0", 0xC8, 3), Bit("T2R1", 0xC8, 4), Bit("I3FR", 0xC8, 6),  Bit("T2PS", 0xC8, 7),
    Bit("CML0", 0xCE, 0), Bit("CMH0", 0xCE, 1), Bit("CML1", 0xCE, 2),  Bit("CMH1", 0xCE, 3),
    Bit("CML2", 0xCE, 4), Bit("CMH2", 0xCE, 5), Bit("CML3", 0xCE, 6),  Bit("CMH3", 0xCE, 7),
    Bit("TF2", 0xC9, 0),  Bit("EXF2", 0xC9, 1), Bit("EXEN2", 0xC9, 2), Bit("ET2", 0xA8, 5),
    Bit("PT2", 0xB8, 5),
};

// Here TF2 and EXF2 are T2CON bits 7 and 6, where the capture and compare table keeps them in
// T2IF.
const SfrDefinition Timer2Sfrs[16] = {
    Byte("TL2", 0xCC),     Byte("TH2", 0xCD),    Byte("T2CON", 0xC8),  Byte("RLDL", 0xCA),
    Byte("RLDH", 0xCB),    Bit("CPRL", 0xC8, 0), Bit("CT2", 0xC8, 1),  Bit("TR2", 0xC8, 2),
    Bit("EXEN2", 0xC8, 3), Bit("TCLK", 0xC8, 4), Bit("RCLK", 0xC8, 5), Bit("EXF2", 0xC8, 6),
    Bit("TF2", 0xC8, 7),   Bit("T2M", 0x8E, 5),  Bit("ET2", 0xA8, 5),  Bit("PT2", 0xB8, 5),
};

// WD0 and WD1 are CKCON's top two bits; EWDI and PWDI take bit 5 of EIE and EIP, inside the 0x3F
// mask cleared by the interrupt control reset.
const SfrDefinition WatchdogSfrs[10] = {
    Byte("TA", 0xEB),     Byte("WDCON", 0xD8),  Bit("RWT", 0xD8, 0), Bit("EWT", 0xD8, 1),
    Bit("WTRF", 0xD8, 2), Bit("WDIF", 0xD8, 3), Bit("WD0", 0x8E, 6), Bit("WD1", 0x8E, 7),
    Bit("EWDI", 0xE8, 5), Bit("PWDI", 0xF8, 5),
};

// PCON is defined here, naming only SMOD0, the bit ResetSerial0 clears with mask 0x80.
const SfrDefinition Serial0Sfrs[14] = {
    Byte("SBUF0", 0x99),   Byte("SCON0", 0x98),   Bit("RI0", 0x98, 0),  Bit("TI0", 0x98, 1),
    Bit("RB8_0", 0x98, 2), Bit("TB8_0", 0x98, 3), Bit("REN0", 0x98, 4), Bit("SM02", 0x98, 5),
    Bit("SM01", 0x98, 6),  Bit("SM00", 0x98, 7),  Bit("ES0", 0xA8, 4),  Bit("PS0", 0xB8, 4),
    Byte("PCON", 0x87),    Bit("SMOD0", 0x87, 7),
};

// D0 to D7 name SPDR's bits; both I2C tables reuse these names at their own buffer addresses.
const SfrDefinition SpiSfrs[31] = {
    Byte("SPCR", 0xEC),   Bit("SPR0", 0xEC, 0), Bit("SPR1", 0xEC, 1), Bit("CPHA", 0xEC, 2),
    Bit("CPOL", 0xEC, 3), Bit("MSTR", 0xEC, 4), Bit("SPR2", 0xEC, 5), Bit("SPE", 0xEC, 6),
    Bit("SPIE", 0xEC, 7), Byte("SSCR", 0xEF),   Bit("SS0", 0xEF, 0),  Bit("SS1", 0xEF, 1),
    Bit("SS2", 0xEF, 2),  Bit("SS3", 0xEF, 3),  Bit("SS4", 0xEF, 4),  Bit("SS5", 0xEF, 5),
    Bit("SS6", 0xEF, 6),  Bit("SS7", 0xEF, 7),  Byte("SPSR", 0xED),   Bit("MODF", 0xED, 4),
    Bit("WCOL", 0xED, 6), Bit("SPIF", 0xED, 7), Byte("SPDR", 0xEE),   Bit("D0", 0xEE, 0),
    Bit("D1", 0xEE, 1),   Bit("D2", 0xEE, 2),   Bit("D3", 0xEE, 3),   Bit("D4", 0xEE, 4),
    Bit("D5", 0xEE, 5),   Bit("D6", 0xEE, 6),   Bit("D7", 0xEE, 7),
};

const SfrDefinition MduSfrs[15] = {
    Byte("MD0", 0xF9),    Byte("MD1", 0xFA),    Byte("MD2", 0xFB),    Byte("MD3", 0xFC),
    Byte("MD4", 0xFD),    Byte("MD5", 0xFE),    Byte("ARCON", 0xFF),  Bit("SC_0", 0xFF, 0),
    Bit("SC_1", 0xFF, 1), Bit("SC_2", 0xFF, 2), Bit("SC_3", 0xFF, 3), Bit("SC_4", 0xFF, 4),
    Bit("SLR", 0xFF, 5),  Bit("MDOV", 0xFF, 6), Bit("MDEF", 0xFF, 7),
};

const SfrDefinition AcceleratorSfrs[1] = {
    Byte("DMAIR", 0x8F),
};

// LIP and HIP are STATUS bits 5 and 6, the 0x20 and 0x40 that PmuCallback keeps equal to the
// interrupt level.
const SfrDefinition PowerManagementSfrs[7] = {
    Byte("STATUS", 0xE9),  Bit("SPRA0", 0xE9, 0), Bit("SPTA0", 0xE9, 1), Bit("SPRA1", 0xE9, 2),
    Bit("SPTA1", 0xE9, 3), Bit("LIP", 0xE9, 5),   Bit("HIP", 0xE9, 6),
};

// I2CMCR and I2CMSR are two bytes at one address with separate bit names; P0 to P6 are I2CMTP bits
// sharing the port bytes' names.
const SfrDefinition I2cMasterSfrs[43] = {
    Byte("I2CMSA", 0xF4),     Bit("RS", 0xF4, 0),       Bit("A0", 0xF4, 1),    Bit("A1", 0xF4, 2),
    Bit("A2", 0xF4, 3),       Bit("A3", 0xF4, 4),       Bit("A4", 0xF4, 5),    Bit("A5", 0xF4, 6),
    Bit("A6", 0xF4, 7),       Byte("I2CMBUF", 0xF6),    Bit("D0", 0xF6, 0),    Bit("D1", 0xF6, 1),
    Bit("D2", 0xF6, 2),       Bit("D3", 0xF6, 3),       Bit("D4", 0xF6, 4),    Bit("D5", 0xF6, 5),
    Bit("D6", 0xF6, 6),       Bit("D7", 0xF6, 7),       Byte("I2CMTP", 0xF7),  Bit("P0", 0xF7, 0),
    Bit("P1", 0xF7, 1),       Bit("P2", 0xF7, 2),       Bit("P3", 0xF7, 3),    Bit("P4", 0xF7, 4),
    Bit("P5", 0xF7, 5),       Bit("P6", 0xF7, 6),       Byte("I2CMCR", 0xF5),  Bit("RUN", 0xF5, 0),
    Bit("START", 0xF5, 1),    Bit("STOP", 0xF5, 2),     Bit("ACK", 0xF5, 3),   Bit("HS", 0xF5, 4),
    Byte("I2CMSR", 0xF5),     Bit("BUSY", 0xF5, 0),     Bit("ERROR", 0xF5, 1), Bit("ADDR_ACK", 0xF5, 2),
    Bit("DATA_ACK", 0xF5, 3), Bit("ARB_LOST", 0xF5, 4), Bit("IDLE", 0xF5, 5),  Bit("BUS_BUSY", 0xF5, 6),
    Bit("EI2CM", 0xE8, 6),    Bit("I2CMIF", 0x91, 6),   Bit("PI2CM", 0xF8, 6),
};

// I2CSCR and I2CSSR share one address the same way; the slave's interrupt bits are bit 7 of EIE,
// EIF and EIP.
const SfrDefinition I2cSlaveSfrs[25] = {
    Byte("I2CSCR", 0xF2),  Bit("DA", 0xF2, 0),    Byte("I2CSSR", 0xF2),  Bit("RREQ", 0xF2, 0),
    Bit("TREQ", 0xF2, 1),  Byte("I2CSADR", 0xF1), Bit("A0", 0xF1, 0),    Bit("A1", 0xF1, 1),
    Bit("A2", 0xF1, 2),    Bit("A3", 0xF1, 3),    Bit("A4", 0xF1, 4),    Bit("A5", 0xF1, 5),
    Bit("A6", 0xF1, 6),    Byte("I2CSBUF", 0xF3), Bit("D0", 0xF3, 0),    Bit("D1", 0xF3, 1),
    Bit("D2", 0xF3, 2),    Bit("D3", 0xF3, 3),    Bit("D4", 0xF3, 4),    Bit("D5", 0xF3, 5),
    Bit("D6", 0xF3, 6),    Bit("D7", 0xF3, 7),    Bit("EI2CS", 0xE8, 7), Bit("I2CSIF", 0x91, 7),
    Bit("PI2CS", 0xF8, 7),
};

} // namespace agsi
