// A hash of names compared without regard to (ASCII) case, for the indexes of names read from files.
//
// Keyed: SipHash-1-3 under a key drawn once per process, so names chosen to share the slots of a table
// cannot be made in advance, and a table of n names costs time linear in n whatever the names.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The hash of `name` with 'A' to 'Z' taken as 'a' to 'z'.
std::size_t FoldedHash(std::string_view name);

// FoldedHash as the hasher of a standard container of names already folded to lower case.
struct FoldedNameHasher {
    std::size_t operator()(std::string_view name) const { return FoldedHash(name); }
};

} // namespace platform
