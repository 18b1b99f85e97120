#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReadOmf.h"
#include "fuzz_support.h"

// Kind detection, the whole-file reader, and a bank file read after the same file as common file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return FuzzReader(data, size, [](const std::string &path) {
        DetectOmfKind(path);
        ReadOmfFile(path);
        ReadOmfBankFile(path, true);
        ReadOmfBankFile(path, false);
    });
}
