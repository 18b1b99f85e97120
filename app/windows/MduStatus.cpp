/*
 * Turns an MDU state number into its display text through a fixed table.
 */
#include "app/windows/MduStatus.h"

#include <iterator>

namespace {
constexpr const char *kStatusTexts[] = {
    "No Operation",          "DIV 32/16 (pending)", "DIV 16/16 (pending)", "MUL 16x16 (pending)",
    "DIV 32/16 (done)",      "DIV 16/16 (done)",    "MUL 16x16 (done)",    "Shift left (pending)",
    "Shift right (pending)", "Shift left (done)",   "Shift right (done)",  "Normalization (pending)",
    "Normalization (done)",
};
} // namespace

const char *MduStatusText(uint8_t state) {
    // A state at or past the table's 13 entries gives nullptr rather than a text.
    return state < std::size(kStatusTexts) ? kStatusTexts[state] : nullptr;
}
