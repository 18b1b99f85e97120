// The multiplication/division unit: 32/16 and 16/16 division, 16 x 16 multiplication, 32-bit shifts and
// normalisation on MD0 to MD5 and ARCON. The program starts an operation by writing the registers in a
// fixed order and reads the result a fixed number of clock periods later.
#pragma once

#include <cstdint>

namespace agsi {

void Md0WriteWatch();
void Md1WriteWatch();
void Md2WriteWatch();
void Md3WriteWatch();
void Md4WriteWatch();
void Md5WriteWatch();
void ArconWriteWatch();
void Md3ReadWatch();
void Md5ReadWatch();
// The host timer callback; the watches and the dialog's refresh run it too.
void MduCallback();

void MduStateReset();

// What the dialog shows: the phase 0 to 12 (0 none; then per operation odd = running, even = done: 32/16
// division, 16/16 division, multiplication, normalisation, shift left, shift right).
int MduPhase();
// The write-sequence state 0 to 13 (0 idle, 6 / 7 / 9 / 12 an operation, 13 a broken sequence).
int MduSequenceState();

} // namespace agsi
