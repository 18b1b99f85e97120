// libFuzzer target for the INI reader and editor, in the fuzz build (README, "Debug information").
// Any input must parse, read, edit and print back without a crash; untouched text must come back as it was.
#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    platform::IniFile ini = platform::IniFile::FromText(text);
    if (ini.Text() != text) std::abort();

    for (const std::string &section : ini.ReadSections()) {
        for (const auto &[key, value] : ini.ReadSectionValues(section)) {
            if (ini.ReadString(section, key, "\x01") != value) std::abort();
            (void)ini.ReadInteger(section, key, 0);
        }
    }
    const std::string section = ini.ReadSections().empty() ? "S" : ini.ReadSections().front();
    ini.WriteString(section, "FuzzKey", "v");
    if (ini.ReadString(section, "FuzzKey", "") != "v") std::abort();
    ini.DeleteKey(section, "FuzzKey");
    ini.WriteString("Fuzz Section", "k", "1");
    ini.EraseSection("Fuzz Section");
    (void)ini.Text();
    return 0;
}
