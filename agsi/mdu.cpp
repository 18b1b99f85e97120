#include "agsi/mdu.h"

namespace agsi {

void Md0WriteWatch() {}
void Md1WriteWatch() {}
void Md2WriteWatch() {}
void Md3WriteWatch() {}
void Md4WriteWatch() {}
void Md5WriteWatch() {}
void ArconWriteWatch() {}
void Md3ReadWatch() {}
void Md5ReadWatch() {}
void MduCallback() {}
void MduStateReset() {}

} // namespace agsi
