/*
 * Feeds each fuzz input, written to a file by FuzzReader, to ReadOmf2File.
 */
#include "app/debuginfo/ReadOmf2.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return FuzzReader(data, size, [](const std::string &path) { ReadOmf2File(path); });
}
