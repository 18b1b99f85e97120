/*
 * Keeps one bit per code address in 64-bit words, grown on demand by Mark and read by Has; the
 * words are held in a SharedArray.
 */
#include "app/model/ProgramMarks.h"

// Sets bits first to first+count-1 in three passes: single bits up to a word boundary, then whole
// words, then the remaining single bits. For first=60 and count=10, end is 70, the array grows to
// (70+63)/64 = 2 words, the first pass sets bits 60..63, the second pass is skipped because only 6
// remain, and the third sets 64..69. The array only grows, never shrinks.
void ProgramMarksType::Mark(std::size_t first, std::size_t count) {
    if (count == 0) return;
    const std::size_t end = first + count;
    if (size() < end) words_.resize((end + WordBits - 1) / WordBits);
    std::size_t at = first;
    for (; at < end && at % WordBits != 0; ++at)
        words_[at / WordBits] |= std::uint64_t(1) << (at % WordBits);
    for (; end - at >= WordBits; at += WordBits)
        words_[at / WordBits] = ~std::uint64_t(0);
    for (; at < end; ++at)
        words_[at / WordBits] |= std::uint64_t(1) << (at % WordBits);
}

ProgramMarksType ProgramMarksType::Detached() const {
    ProgramMarksType copy;
    copy.words_ = words_.Detached();
    return copy;
}
