#pragma once
// The SFR map window without its widgets: the unit's globals, which outlive the window, and the
// presenter of the open window. Index i of the arrays is SFR 0x80 + i.

#include <array>
#include <cstdint>
#include <string>

#include "app/windows/ByteGrid.h"

struct SfrWinGlobalsType {
    std::array<DisplayFormatType, 128> SfrFormats{}; // all DF_HEX
    std::array<uint8_t, 128> SfrChanged{};
    int SfrSelRow = 0; // (0, 0): nothing selected yet
    int SfrSelCol = 0;
    LocationMarkType SfrLocation; // stays over debug commands
};
extern SfrWinGlobalsType SfrWinGlobals;

inline std::array<DisplayFormatType, 128> &SfrFormats = SfrWinGlobals.SfrFormats;
inline std::array<uint8_t, 128> &SfrChanged = SfrWinGlobals.SfrChanged;
inline int &SfrSelRow = SfrWinGlobals.SfrSelRow;
inline int &SfrSelCol = SfrWinGlobals.SfrSelCol;
inline LocationMarkType &SfrLocation = SfrWinGlobals.SfrLocation;

inline constexpr const char *SfrWindowCaption = "Special Function Registers";
inline constexpr int SfrWindowHelpContext = 4500;
inline constexpr const char *SfrWindowSection = "sfrWin";
inline constexpr int SfrWindowHeight = 300;

// The corner of an SFR address.
BreakMark SfrBreakMark(uint32_t address);
// "Name : P0" CR LF "Addr : 0x80 (128)" CR LF "Note : ...", the name and note lines only when
// the core description gives them.
std::string SfrHint(uint32_t address);

class SfrWindow : public ByteGrid {
  public:
    SfrWindow();
    ~SfrWindow();
    SfrWindow(const SfrWindow &) = delete;
    SfrWindow &operator=(const SfrWindow &) = delete;
    // FormClose: the open flag and the location go.
    void FormClose();
    static SfrWindow *Open();
};

// SetSfrDefaultDisplay: every format hexadecimal; the open window shows "Hex" and repaints.
void SetSfrDefaultDisplay();
