#pragma once
// The internal data memory window without its widgets: the unit's globals, which outlive the
// window, and the presenter of the open window.

#include <array>
#include <cstdint>
#include <memory>

#include "app/windows/ByteGrid.h"

struct RamWinGlobalsType {
    std::array<DisplayFormatType, 256> RamFormats{}; // all DF_HEX
    std::array<uint8_t, 256> RamChanged{};
    int RamSelRow = 0; // (0, 0): nothing selected yet
    int RamSelCol = 0;
    LocationMarkType RamLocation;
};
extern RamWinGlobalsType RamWinGlobals;

inline std::array<DisplayFormatType, 256> &RamFormats = RamWinGlobals.RamFormats;
inline std::array<uint8_t, 256> &RamChanged = RamWinGlobals.RamChanged;
inline int &RamSelRow = RamWinGlobals.RamSelRow;
inline int &RamSelCol = RamWinGlobals.RamSelCol;
inline LocationMarkType &RamLocation = RamWinGlobals.RamLocation;

// The form's fixed facts.
inline constexpr const char *RamWindowCaption = "Internal Data Memory";
inline constexpr int RamWindowHelpContext = 4300;
inline constexpr const char *RamWindowSection = "RamWin";
inline constexpr int RamWindowHeight = 300;

// The corner of an internal RAM address.
BreakMark RamBreakMark(uint32_t address);

// The presenter of the open window (one at a time); the view creates it in FormCreate and
// destroys it after FormClose.
class RamWindow : public ByteGrid {
  public:
    RamWindow();
    ~RamWindow();
    RamWindow(const RamWindow &) = delete;
    RamWindow &operator=(const RamWindow &) = delete;
    // FormClose: the open flag and the location go.
    void FormClose();
    // The open window, or nullptr.
    static RamWindow *Open();
};

// SetRamDefaultDisplay: every format hexadecimal; the open window shows "Hex" and repaints.
void SetRamDefaultDisplay();
