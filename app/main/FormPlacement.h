#pragma once
// Where a debug window stands in the main window's area, kept per project: one section of the
// project file per window (named after the window's class, "TTraceForm"), with the keys Left, Top,
// Width, Height and State. Written when the window or the project closes, read when the window
// opens, and always fitted into the area, whatever the file says.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {
class IniFile;
}

enum FormState : std::int32_t { FS_NORMAL = 0, FS_MINIMIZED = 1, FS_MAXIMIZED = 2 };

// The place of a window in its normal state, in pixels of the area, and its state.
struct FormPlacementType {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    FormState State = FS_NORMAL;

    bool operator==(const FormPlacementType &) const = default;
};

// No window is made smaller than this.
inline constexpr std::int32_t MinFormWidth = 100;
inline constexpr std::int32_t MinFormHeight = 60;

// The section's placement; a key that is missing or no number keeps the value of `defaults`, a
// State other than 0, 1 or 2 reads as normal. Nothing when the section is missing.
std::optional<FormPlacementType> ReadFormPlacement(const platform::IniFile &ini, std::string_view section,
                                                   const FormPlacementType &defaults);
void WriteFormPlacement(platform::IniFile &ini, std::string_view section, const FormPlacementType &placement);

// The placement fitted into an area of the given size: the size within the minimum and the area,
// the window wholly inside the area (its top-left corner first, when the area is smaller).
FormPlacementType ClampFormPlacement(const FormPlacementType &placement, std::int32_t areaWidth,
                                     std::int32_t areaHeight);

// Where a window without a saved place opens: its own place fitted into the area. The source window
// ("TSourceForm") is made at least three fifths of the area wide and the area's full height, so that it
// shows its lines.
FormPlacementType DefaultFormPlacement(std::string_view section, const FormPlacementType &own,
                                       std::int32_t areaWidth, std::int32_t areaHeight);

// A window of the given size centred over `over` (both in screen pixels), then moved and if need be
// shrunk to lie wholly inside `screen`.
FormPlacementType CentredFormPlacement(std::int32_t width, std::int32_t height, const FormPlacementType &over,
                                       const FormPlacementType &screen);

// ReadFormPlacement on a project file; nothing when there is no such file or section.
std::optional<FormPlacementType> LoadFormPlacement(const std::filesystem::path &projectFile,
                                                   std::string_view section,
                                                   const FormPlacementType &defaults);
// WriteFormPlacement into an existing project file; false when there is none or it could not be
// written (the window closes all the same).
bool SaveFormPlacement(const std::filesystem::path &projectFile, std::string_view section,
                       const FormPlacementType &placement);
