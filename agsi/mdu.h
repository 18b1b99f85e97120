// Entry points of the multiplication/division unit: the callbacks the host runs as register watches or
// timers, and its share of the reset. The model itself is not built yet: these entry points are registered
// but do nothing.
#pragma once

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
void MduCallback();

void MduStateReset();

} // namespace agsi
