// The library's symbol table: exactly the twelve host entries, nothing of the driver's insides.

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "agdi/agdi.h"

// Only symbols of kind T, D or B count: defined text, initialized data and BSS. Lower-case local
// kinds and any other kind are left out.
TEST(DriverLibrary, ExportsExactlyTheTwelveHostEntries) {
    FILE *nm = popen("nm -D --defined-only '" AGDI_DRIVER_LIBRARY "' 2>&1", "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        char address[64], kind[8], name[400];
        // Each nm line reads "address kind name". Each sscanf width is one below its buffer's
        // size, which leaves room for the terminator. Lines without three fields, such as nm's own
        // error text, are skipped.
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3 &&
            (kind[0] == 'T' || kind[0] == 'D' || kind[0] == 'B'))
            names.insert(name);
    }
    // When nm is missing or fails, pclose gives a nonzero status and the test is skipped instead
    // of failed. The check comes after the loop because the status is only known once the pipe is
    // closed.
    if (pclose(nm) != 0) GTEST_SKIP() << "nm is not available";
    const std::set<std::string> expected{"AG_Init",   "AG_MemAcc",   "AG_MemAtt",    "AG_AllReg",
                                         "AG_RegAcc", "AG_BpInfo",   "AG_BreakFunc", "AG_GoStep",
                                         "AG_Serial", "AG_HistFunc", "EnumUv351",    "DllUv3Cap"};
    EXPECT_EQ(names, expected);
}

// The struct must have no padding: id at byte 3, value at 25, cleared at 61, and 65 bytes in all.
TEST(DriverHeader, RegisterItemIsPacked65Bytes) {
    EXPECT_EQ(sizeof(AgRegisterItem), 65u);
    EXPECT_EQ(offsetof(AgRegisterItem, id), 3u);
    EXPECT_EQ(offsetof(AgRegisterItem, value), 25u);
    EXPECT_EQ(offsetof(AgRegisterItem, cleared), 61u);
}
