// Quillet: enters the device database and the two target drivers into the IDE's "TOOLS.INI", or
// removes them.
//
//     Quillet i FOLDER    install (a backup "TOOLS.BAK" is made first)
//     Quillet d FOLDER    remove
//
// Only the first character of the mode counts, in lower case; anything else, or fewer than two
// arguments, does nothing. Exit status: 0, or 1 after a failure message.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace regtool {

// One entry of "TOOLS.INI" that the tool owns: written into the first key of `section` named
// `keyPrefix` + 0..99 that holds `matchText` or is free.
struct ToolsIniRow {
    std::string_view section;
    std::string_view keyPrefix;
    std::string_view entry;
    std::string_view matchText;
};

// The device database, the target driver and the USB target driver, in this order.
extern const ToolsIniRow kToolsIniRows[3];

// `args` without the program name. The two failure messages of the tool go to `out` (standard output),
// everything else we report goes to `err`.
int RunQuillet(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace regtool
