/*
 * Hashes names with SipHash-1-3 under a key drawn once per process. FoldedHash lowers ASCII A to Z
 * first, so names that differ only in those letters hash alike, while KeyedHash takes the bytes as
 * they are. Both run one template that packs bytes little-endian into 64-bit words and absorbs
 * them into SipState.
 */
#include "platform/folded_hash.h"

#include <cstdint>
#include <random>

namespace platform {

namespace {

struct SipKey {
    uint64_t k0, k1;
};

// Drawn at the first hash and the same for the rest of the process: indexes built earlier stay valid.
const SipKey &Key() {
    static const SipKey key = [] {
        std::random_device device;
        // Each 64-bit key word joins two device draws, the first in the high half.
        const auto word = [&device] { return uint64_t(device()) << 32 | device(); };
        const uint64_t k0 = word();
        return SipKey{k0, word()};
    }();
    return key;
}

uint64_t Rotate(uint64_t x, int bits) {
    return x << bits | x >> (64 - bits);
}

struct SipState {
    uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1;
        v1 = Rotate(v1, 13) ^ v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16) ^ v2;
        v0 += v3;
        v3 = Rotate(v3, 21) ^ v0;
        v2 += v1;
        v1 = Rotate(v1, 17) ^ v2;
        v2 = Rotate(v2, 32);
    }
    void Absorb(uint64_t m) {
        v3 ^= m;
        Round();
        v0 ^= m;
    }
};

uint64_t Folded(char c) {
    // Only ASCII capitals are folded; bytes above 127 pass unchanged.
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

uint64_t AsIs(char c) {
    return static_cast<unsigned char>(c);
}

// SipHash-1-3 of the bytes of `name`, each taken through `Byte`.
template <uint64_t (*Byte)(char)> std::size_t SipHash(std::string_view name) {
    const SipKey &key = Key();
    SipState s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull, key.k0 ^ 0x6c7967656e657261ull,
               key.k1 ^ 0x7465646279746573ull};
    // The size rounded down to a multiple of 8; 11 bytes give 8, leaving 3 for the last word.
    const std::size_t whole = name.size() & ~std::size_t(7);
    for (std::size_t at = 0; at < whole; at += 8) {
        uint64_t m = 0;
        for (int i = 0; i < 8; ++i)
            m |= Byte(name[at + i]) << (8 * i);
        s.Absorb(m);
    }
    // The top byte carries the length modulo 256 and the leftover bytes fill the low end; "abc"
    // gives 3 << 56 plus its three bytes.
    uint64_t last = uint64_t(name.size()) << 56;
    for (std::size_t i = whole; i < name.size(); ++i)
        last |= Byte(name[i]) << (8 * (i - whole));
    s.Absorb(last);
    // Flipping v2 and running three more rounds finishes the hash.
    s.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i)
        s.Round();
    return static_cast<std::size_t>(s.v0 ^ s.v1 ^ s.v2 ^ s.v3);
}

} // namespace

std::size_t FoldedHash(std::string_view name) {
    return SipHash<Folded>(name);
}

std::size_t KeyedHash(std::string_view name) {
    return SipHash<AsIs>(name);
}

} // namespace platform
