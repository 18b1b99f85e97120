/*
 * Maps a port index to its COM name and resolves the device: the environment variable first, then
 * the stored setting, then a fixed ttyS path; empty values fall through to the next source.
 */
#include "platform/com_ports.h"

#include <cstdlib>

namespace platform {

std::string_view ComPortName(int port) {
    return port == 0 ? "COM1" : "COM2";
}

std::string ComPortDevice(const Settings &settings, int port) {
    const std::string_view name = ComPortName(port);
    const std::string variable = "VEXO_" + std::string(name);
    if (const char *device = std::getenv(variable.c_str()); device != nullptr && *device != '\0')
        return device;
    if (std::optional<std::string> stored = settings.ReadString(kVexoSettingsKey, name);
        stored && !stored->empty())
        return *stored;
    return port == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

} // namespace platform
