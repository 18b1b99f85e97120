// Hashes of names read from files, for their indexes: compared without regard to (ASCII) case, or as
// they are.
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

// The same keyed hash of `name` as it is, for names compared with regard to case: folded, the case
// variants of one name would all share a slot.
std::size_t KeyedHash(std::string_view name);

// KeyedHash as the hasher of a standard container of names (std::hash of a string is unkeyed: names
// sharing its slots can be made in advance).
struct KeyedNameHasher {
    std::size_t operator()(std::string_view name) const { return KeyedHash(name); }
};

} // namespace platform
