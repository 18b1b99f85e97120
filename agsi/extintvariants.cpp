/*
 * Lists, for each build, the requests that compete with INT3 and INT4 when their flag is
 * re-asserted on entry, and whether that build has a compare unit. Each request names its enable
 * bit, request flag(s) and priority bit. A variant gives INT3 and INT4 one list for each of the
 * three CompetingRequests cases. ExtIntVariantOf indexes Variants by the build's enum value, so
 * the rows follow PluginBuild order.
 */
#include "agsi/extintvariants.h"

#include "agsi/sfr.h"

namespace agsi {

namespace {

using namespace sfr;

// The fields follow InterruptRequest order. A request mask such as 0x03 counts as pending when
// either flag is set, because Has tests for any bit.
constexpr InterruptRequest Int0{IE, 0x01, TCON, 0x02, IP, 0x01}, Int1{IE, 0x04, TCON, 0x08, IP, 0x04},
    Timer0{IE, 0x02, TCON, 0x20, IP, 0x02}, Timer1{IE, 0x08, TCON, 0x80, IP, 0x08},
    Serial0{IE, 0x10, SCON0, 0x03, IP, 0x10}, Serial1{IE, 0x40, SCON1, 0x03, IP, 0x40},
    Timer2CC{IE, 0x20, T2IF, 0x03, IP, 0x20}, Timer2{IE, 0x20, T2CON, 0xC0, IP, 0x20},
    Int2{EIE, 0x01, EIF, 0x01, EIP, 0x01}, Int3{EIE, 0x02, EIF, 0x02, EIP, 0x02},
    Int4{EIE, 0x04, EIF, 0x04, EIP, 0x04}, Int5{EIE, 0x08, EIF, 0x08, EIP, 0x08},
    Int6{EIE, 0x10, EIF, 0x10, EIP, 0x10}, Watchdog{EIE, 0x20, WDCON, 0x08, EIP, 0x20};

const InterruptRequest EskerBase[] = {Int0, Int1, Timer0, Timer1, Serial0, Timer2CC, Serial1, Int2};
const InterruptRequest EskerBaseAndInt3[] = {Int0,     Int1,    Timer0, Timer1, Serial0,
                                             Timer2CC, Serial1, Int2,   Int3};
const InterruptRequest BrennaBase[] = {Int0, Int1, Timer0, Timer1, Serial0, Timer2, Serial1, Int2};
const InterruptRequest BrennaBaseAndInt3[] = {Int0,   Int1,    Timer0, Timer1, Serial0,
                                              Timer2, Serial1, Int2,   Int3};
// HighOverInt4 is HighOverInt3 without Int4 itself.
const InterruptRequest HighOverInt3[] = {Int4, Int5, Int6, Watchdog};
const InterruptRequest HighOverInt4[] = {Int5, Int6, Watchdog};
const InterruptRequest ReducedBase[] = {Int0, Int1, Timer0, Timer1, Serial0};

// Each row is hasCompareUnit followed by int3 and int4 as {anyWhenLow, highWhenLow, highWhenHigh}.
// An empty list means Competes finds nothing for that case.
const ExtIntVariant Variants[] = {
    {true, {EskerBase, HighOverInt3, EskerBase}, {EskerBaseAndInt3, HighOverInt4, EskerBaseAndInt3}},
    {false, {BrennaBase, HighOverInt3, BrennaBase}, {BrennaBaseAndInt3, HighOverInt4, BrennaBaseAndInt3}},
    {false, {ReducedBase, {}, ReducedBase}, {ReducedBase, {}, ReducedBase}},
    // Dunmere: nothing competes, although it has timer 2 and serial channel 1 (kept as the build defines it).
    {false, {}, {}},
    {false, {ReducedBase, {}, ReducedBase}, {ReducedBase, {}, ReducedBase}},
};

} // namespace

const ExtIntVariant &ExtIntVariantOf(PluginBuild build) {
    return Variants[static_cast<int>(build)];
}

} // namespace agsi
