// The PC serial ports "COM1" and "COM2" as Linux devices. The project files keep the Windows names;
// the device of each is the environment variable VEXO_COM1 / VEXO_COM2 when set, else the value
// COM1 / COM2 of the suite's settings key, else /dev/ttyS0 / /dev/ttyS1. Used by the RS-232 link
// and by the terminals' bridge to a PC port.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings.h"

namespace platform {

// "COM1" for port 0, "COM2" for any other.
std::string_view ComPortName(int port);
// The device path of a port.
std::string ComPortDevice(const Settings &settings, int port);

} // namespace platform
