// Names that share one slot of a power-of-two table under the unkeyed FNV-1a hash the INI reader once
// indexed names with: the low bits of FNV-1a depend only on the low bits of its state, so blocks of
// characters that lead from one low state to the same next one can be chained freely. The test and the
// benchmark of the reader generate their files from these names (none is stored).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// Up to `count` distinct lower-case names of 17 characters whose FNV-1a hashes agree in their low 18 bits
// (every table of up to 2^18 slots puts them into one probe run); some 10^5 such names exist.
inline std::vector<std::string> FnvCollidingNames(std::size_t count) {
    constexpr uint64_t kPrime = 1099511628211ull;
    constexpr uint32_t kMask = (1u << 18) - 1;
    constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kBlock = 4, kBlocks = 4;
    const auto step = [](uint64_t state, char c) { return (state ^ static_cast<unsigned char>(c)) * kPrime; };
    const auto blockAt = [&](uint64_t index) {
        std::string block(kBlock, 'a');
        for (int i = 0; i < kBlock; ++i, index /= 36)
            block[i] = kChars[index % 36];
        return block;
    };
    const auto after = [&](uint64_t h, uint64_t index) {
        for (int i = 0; i < kBlock; ++i, index /= 36)
            h = step(h, kChars[index % 36]);
        return h;
    };
    uint64_t total = 1;
    for (int i = 0; i < kBlock; ++i)
        total *= 36;

    // Per block position: the blocks that lead the common low state to its most frequent successor.
    uint64_t state = step(1469598103934665603ull, 'n');
    std::vector<std::vector<std::string>> choices;
    std::vector<uint32_t> counts(kMask + 1);
    for (int position = 0; position < kBlocks; ++position) {
        std::fill(counts.begin(), counts.end(), 0);
        uint32_t best = 0;
        for (uint64_t index = 0; index < total; ++index) {
            const uint32_t low = static_cast<uint32_t>(after(state, index)) & kMask;
            if (++counts[low] > counts[best]) best = low;
        }
        std::vector<std::string> blocks;
        uint64_t next = 0;
        for (uint64_t index = 0; index < total; ++index)
            if ((static_cast<uint32_t>(after(state, index)) & kMask) == best) {
                blocks.push_back(blockAt(index));
                next = after(state, index);
            }
        choices.push_back(std::move(blocks));
        state = next; // its low bits are those of every chosen block's successor
    }
    std::vector<std::string> names;
    for (const std::string &a : choices[0])
        for (const std::string &b : choices[1])
            for (const std::string &c : choices[2])
                for (const std::string &d : choices[3]) {
                    if (names.size() == count) return names;
                    names.push_back("n" + a + b + c + d);
                }
    return names;
}

// Up to `count` distinct names of 8 + 16 * ceil(log2(count)) bytes (letters, digits, '_' and bytes
// 0x80 to 0xFF; "collide_" first) that share one value of std::hash<std::string> as libstdc++ computes
// it, whatever its seed: a 64-bit Murmur hash that takes 8 bytes at a time. Two blocks whose mixed values
// differ in the top bit only leave states that differ in the top bit only (multiplying by an odd number
// keeps that difference), and a second such pair of blocks cancels it; so each pair of 16-byte pieces
// doubles the names. (No such pair is made of ASCII letters and digits alone.)
inline std::vector<std::string> StdHashCollidingNames(std::size_t count) {
    constexpr uint64_t kMul = 0xc6a4a7935bd1e995ull;
    constexpr uint64_t kTop = 1ull << 63;
    constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    uint64_t inverse = kMul; // Newton's steps: kMul * inverse = 1 modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - kMul * inverse;
    const auto shiftMix = [](uint64_t v) { return v ^ (v >> 47); }; // its own inverse
    const auto mixed = [&](uint64_t block) { return shiftMix(block * kMul) * kMul; };
    const auto unmixed = [&](uint64_t value) { return shiftMix(value * inverse) * inverse; };
    const auto isNameChar = [&](uint64_t byte) {
        return byte >= 0x80 || (byte != 0 && std::string_view(kChars).find(static_cast<char>(byte)) !=
                                                 std::string_view::npos);
    };
    const auto text = [](uint64_t block) { // little-endian, as the hash loads it
        std::string out(8, ' ');
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<char>(block >> (8 * i));
        return out;
    };

    // Pairs of blocks of name bytes whose mixed values differ in the top bit alone.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t bits = 0;
    while ((std::size_t(1) << bits) < count)
        ++bits;
    uint64_t seed = 2026;
    while (pairs.size() < 2 * bits) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t block = 0;
        for (int i = 0; i < 8; ++i)
            block |= uint64_t(kChars[(seed >> (8 * i)) % (sizeof kChars - 1)]) << (8 * i);
        const uint64_t partner = unmixed(mixed(block) ^ kTop);
        bool ok = true;
        for (int i = 0; i < 8; ++i)
            ok = ok && isNameChar((partner >> (8 * i)) & 0xFF);
        if (ok) pairs.push_back({text(block), text(partner)});
    }
    std::vector<std::string> names;
    for (std::size_t n = 0; n < count; ++n) {
        std::string name = "collide_"; // a letter first; one whole block, so the pieces stay aligned
        for (std::size_t bit = 0; bit < bits; ++bit) {
            const bool other = (n >> bit) & 1;
            name += other ? pairs[2 * bit].second + pairs[2 * bit + 1].second
                          : pairs[2 * bit].first + pairs[2 * bit + 1].first;
        }
        names.push_back(name);
    }
    return names;
}

} // namespace testing_support
