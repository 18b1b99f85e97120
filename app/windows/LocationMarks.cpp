/*
 * Clears both memory windows' location ranges by resetting each to its default value.
 */
#include "app/windows/LocationMarks.h"

#include "app/windows/RamWindow.h"
#include "app/windows/XramWindow.h"

void ClearLocationMarks() {
    RamLocation = {};
    XramLocation = {};
}
