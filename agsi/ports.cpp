#include "agsi/ports.h"

namespace agsi {

void Port0ReadWatch() {}
void Port0WriteWatch() {}
void Port0PinWatch() {}
void Port1ReadWatch() {}
void Port1WriteWatch() {}
void Port1PinWatch() {}
void Port2ReadWatch() {}
void Port2WriteWatch() {}
void Port2PinWatch() {}
void Port3ReadWatch() {}
void Port3WriteWatch() {}
void Port3PinWatch() {}

} // namespace agsi
