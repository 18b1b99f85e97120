#pragma once
// The texts of the watch windows' Value and Type columns, for both symbol models.
#include <cstdint>
#include <string>

#include "app/model/WatchTypes.h"

// A single-precision float in the watch form: one digit, the separator, six digits, "E", the
// exponent's sign and its digits ("1.500000E+0", "-INF", "NAN"). -0.0 is not negative: "0.000000E+0".
std::string WatchFloatText(std::uint32_t bits, char decimalSeparator = '.');

// The character a char value shows between quotes, as a Latin-1 text: the byte's own character, a
// control character as ".".
std::string WatchCharacter(std::uint8_t byte);

// The Value column of a default watch row; "?" when its type cannot be read (a type index outside the
// tables, a pointer size outside 1..3).
std::string WatchValueText(const WatchType &row, char decimalSeparator = '.');

// The Type column of the default model; "?" for an index outside the tables, "..." past MaxTypeDepth.
std::string WatchTypeText(std::uint8_t typeCode, std::uint32_t typeIndex, unsigned depth = 0);

// True when the type of a default row can be unfolded: a pointer, array or structure whose index names
// an entry of the tables.
bool WatchTypeUnfolds(std::uint8_t typeCode, std::uint32_t typeIndex);

// Column 0: " ", "+" or "-" (a row not in scope does not unfold).
std::string WatchMarkText(const WatchType &row);

// The scalar texts both windows share: `bits` is the value, `format` a WatchSymbolDisplayFormatType,
// `binarySuffix` "B" for the default window and "" for the legacy one.
std::string ScalarValueText(std::uint8_t typeCode, std::uint32_t bits, std::uint8_t format,
                            const char *binarySuffix, char decimalSeparator = '.');

// The cells of a default watch row as the grid shows them (bit rows take the BIT space's address; a row
// not in scope shows "not in scope" for its value).
struct WatchCells {
    std::string Mark, Name, Value, Address, Memory, Type;
};
WatchCells WatchDebugCells(const WatchType &row, char decimalSeparator = '.');
