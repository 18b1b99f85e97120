/*
 * Reads, writes and fits the saved place of a debug window. ReadFormPlacement and
 * WriteFormPlacement move a FormPlacementType to and from one section of a loaded IniFile.
 * LoadFormPlacement and SaveFormPlacement wrap them around the project file on disk, and do
 * nothing when there is no such file. ClampFormPlacement does all the fitting, and
 * DefaultFormPlacement and CentredFormPlacement both end in it.
 */
#include "app/main/FormPlacement.h"

#include <algorithm>

#include "app/model/ProjectFile.h"
#include "platform/ini_file.h"

namespace {

// Clamps in 64 bits, then narrows. A high below low is first raised to low, so the lower bound
// wins: Fit(250, 100, 80) gives 100. Without that, std::clamp would be called with its upper bound
// below its lower one.
std::int32_t Fit(std::int64_t value, std::int64_t low, std::int64_t high) {
    return std::int32_t(std::clamp(value, low, std::max(low, high)));
}

} // namespace

std::optional<FormPlacementType> ReadFormPlacement(const platform::IniFile &ini, std::string_view section,
                                                   const FormPlacementType &defaults) {
    // A missing section returns nothing rather than the defaults, so a caller can tell a window
    // never saved from one saved at the default place.
    if (!ini.SectionExists(section)) return std::nullopt;
    FormPlacementType placement;
    placement.Left = ini.ReadInteger(section, "Left", defaults.Left);
    placement.Top = ini.ReadInteger(section, "Top", defaults.Top);
    placement.Width = ini.ReadInteger(section, "Width", defaults.Width);
    placement.Height = ini.ReadInteger(section, "Height", defaults.Height);
    // Read as a plain integer, and only 1 and 2 map to other states, so a stored 7 or -1 opens the
    // window normal.
    const std::int32_t state = ini.ReadInteger(section, "State", FS_NORMAL);
    placement.State = state == FS_MINIMIZED || state == FS_MAXIMIZED ? FormState(state) : FS_NORMAL;
    return placement;
}

void WriteFormPlacement(platform::IniFile &ini, std::string_view section,
                        const FormPlacementType &placement) {
    ini.WriteInteger(section, "Left", placement.Left);
    ini.WriteInteger(section, "Top", placement.Top);
    ini.WriteInteger(section, "Width", placement.Width);
    ini.WriteInteger(section, "Height", placement.Height);
    ini.WriteInteger(section, "State", placement.State);
}

FormPlacementType ClampFormPlacement(const FormPlacementType &placement, std::int32_t areaWidth,
                                     std::int32_t areaHeight) {
    FormPlacementType fitted = placement;
    // The size is fitted first, because the bounds of the position use the fitted size. Example:
    // an area 800 wide, Width 900 and Left 50 give Width 800, then Left within 0..0, so 0. An area
    // narrower than MinFormWidth keeps the width at 100 and Left at 0, leaving the top-left corner
    // in view.
    fitted.Width = Fit(placement.Width, MinFormWidth, areaWidth);
    fitted.Height = Fit(placement.Height, MinFormHeight, areaHeight);
    // The difference is taken in 64 bits, so an extreme area size cannot overflow before Fit sees
    // it.
    fitted.Left = Fit(placement.Left, 0, std::int64_t(areaWidth) - fitted.Width);
    fitted.Top = Fit(placement.Top, 0, std::int64_t(areaHeight) - fitted.Height);
    return fitted;
}

FormPlacementType DefaultFormPlacement(std::string_view section, const FormPlacementType &own,
                                       std::int32_t areaWidth, std::int32_t areaHeight) {
    FormPlacementType placement = own;
    if (section == "TSourceForm") {
        // Three fifths is computed in 64 bits, so the multiplication cannot overflow. An area 1000
        // wide makes the source window at least 600 wide. Its height becomes at least the area's,
        // which the clamp then holds to the area.
        placement.Width = std::max<std::int32_t>(own.Width, std::int32_t(std::int64_t(areaWidth) * 3 / 5));
        placement.Height = std::max(own.Height, areaHeight);
    }
    return ClampFormPlacement(placement, areaWidth, areaHeight);
}

FormPlacementType CentredFormPlacement(std::int32_t width, std::int32_t height, const FormPlacementType &over,
                                       const FormPlacementType &screen) {
    FormPlacementType placement;
    placement.Width = width;
    placement.Height = height;
    // The centre is computed relative to the screen's origin so that the clamp works in
    // screen-local pixels, and the origin is added back after it. Example: over.Left 100 and
    // over.Width 600, a width of 200 and screen.Left 0 give Left 100 + 200 = 300.
    placement.Left = std::int32_t(over.Left + (std::int64_t(over.Width) - width) / 2 - screen.Left);
    placement.Top = std::int32_t(over.Top + (std::int64_t(over.Height) - height) / 2 - screen.Top);
    placement = ClampFormPlacement(placement, screen.Width, screen.Height);
    placement.Left += screen.Left;
    placement.Top += screen.Top;
    return placement;
}

std::optional<FormPlacementType> LoadFormPlacement(const std::filesystem::path &projectFile,
                                                   std::string_view section,
                                                   const FormPlacementType &defaults) {
    if (!ProjectFilePresent(projectFile)) return std::nullopt;
    const platform::IniFile ini(projectFile);
    return ReadFormPlacement(ini, section, defaults);
}

bool SaveFormPlacement(const std::filesystem::path &projectFile, std::string_view section,
                       const FormPlacementType &placement) {
    if (!ProjectFilePresent(projectFile)) return false;
    platform::IniFile ini;
    // The file is loaded before the section is written, so the write goes into its existing
    // contents. A failed load returns false without writing anything.
    if (!ini.Load(projectFile)) return false;
    WriteFormPlacement(ini, section, placement);
    return ini.UpdateFile();
}
