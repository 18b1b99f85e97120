#include "app/debuginfo/ReadCdb.h"
#include "app/model/vars.h"
#include "fuzz_support.h"

// The input's folder holds the source of module "m" (see fuzz_support.cpp).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return FuzzReader(data, size, [](const std::string &path) {
        CodeMemory.resize(0x1000);
        ReadCdbFile(path);
    });
}
