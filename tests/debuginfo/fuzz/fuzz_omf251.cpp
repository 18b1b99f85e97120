/*
 * Feeds each fuzz input, written to a file by FuzzReader, to LoadOmf251File.
 */
#include "app/debuginfo/omf251.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return FuzzReader(data, size, [](const std::string &path) { LoadOmf251File(path); });
}
