#include "app/debuginfo/LegacyTypes.h"

#include "app/debuginfo/ReaderSupport.h"
#include "app/model/vars.h"

std::uint8_t LegacyBaseCode(std::uint32_t t) {
    switch (t) {
    case 1:
        return T_BIT;
    case 2:
        return T_SCHAR;
    case 3:
        return T_UCHAR;
    case 4:
        return T_SINT;
    case 5:
        return T_UINT;
    case 6:
        return T_SLONG;
    case 7:
        return T_ULONG;
    case 12:
        return T_FLOAT;
    default:
        return LT_UNKNOWN;
    }
}

bool AddLegacyModule(const std::string &name) {
    if (ModuleTable.size() >= MaxModules) return false;
    ModuleTable.push_back({});
    ModuleTable.back().Name = name;
    return true;
}
