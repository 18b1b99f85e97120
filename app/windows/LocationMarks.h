#pragma once
// The blue ranges that the watch window's "Show Location" leaves in the memory windows.

// ClearLocationMarks, before every debug command: the ranges of the internal and external memory
// windows go; the SFR window's stays.
void ClearLocationMarks();
