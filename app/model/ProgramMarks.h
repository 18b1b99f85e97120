#pragma once
// Which code addresses a program's files filled (ProgramCodeMarks): a bit per address. A banked program
// keeps a set per bank over its whole code space, beside the bank's image and tables; as bits they stay
// an eighth of a byte per address and bank, so the banks that fitted before the marks still fit.
// Handles share storage as SharedArray's do: selecting a bank names its marks without copying them.

#include <cstddef>
#include <cstdint>

#include "app/model/SharedArray.h"

class ProgramMarksType {
  public:
    // The `count` addresses from `first` are the program's.
    void Mark(std::size_t first, std::size_t count);
    // True where the program's files filled `address`.
    bool Has(std::size_t address) const {
        const std::size_t word = address / WordBits;
        return word < words_.size() && ((words_[word] >> (address % WordBits)) & 1) != 0;
    }
    // How many addresses the marks reach (the last marked one lies in the last word); 0 without marks.
    std::size_t size() const { return words_.size() * WordBits; }
    // An independent copy.
    ProgramMarksType Detached() const;

  private:
    static constexpr std::size_t WordBits = 64;
    SharedArray<std::uint64_t> words_;
};
