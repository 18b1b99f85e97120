// libFuzzer target: the option-string parser and formatter on any bytes. Nothing may crash, and a
// formatted string must parse back to the same options.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agdi/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    agdi::DriverOptions options;
    agdi::ParseDriverOptions(std::string_view(reinterpret_cast<const char *>(data), size), options);
    agdi::DriverOptions back = options;
    agdi::ParseDriverOptions(agdi::FormatDriverOptions(options), back);
    if (!(back == options)) std::abort();
    return 0;
}
