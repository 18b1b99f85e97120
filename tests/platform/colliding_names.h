// Names that share one slot of a power-of-two table under the unkeyed FNV-1a hash the INI reader once
// indexed names with: the low bits of FNV-1a depend only on the low bits of its state, so blocks of
// characters that lead from one low state to the same next one can be chained freely. The test and the
// benchmark of the reader generate their files from these names (none is stored).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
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

} // namespace testing_support
