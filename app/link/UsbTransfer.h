#pragma once
// The program transfers of a session start over USB: upload (image to target), download (target to
// image), ROM areas read back and compared, bank by bank for banked projects. Progress goes to `view`.

#include <cstdint>
#include <utility>
#include <vector>

#include "app/link/Progress.h"

void UsbReadBackCode(ProgressView *view, uint32_t start, uint32_t offset, uint32_t count);
void UsbWriteCode(ProgressView *view, uint32_t start, uint32_t offset, uint32_t count, uint32_t total);
// The pieces of from .. to-1 outside both ROM areas (all of it while the ROM option is off), in order.
std::vector<std::pair<uint32_t, uint32_t>> OutsideRomAreas(uint32_t from, uint32_t to);
// The whole image except the bytes inside the ROM areas (the target holds ROM there).
void UsbWriteProgramAreas(ProgressView *view);
void UsbUploadBanks(ProgressView *view);
void UsbDownloadBanks(ProgressView *view);
void UsbTransferBanks(ProgressView *view);
void UsbTransferProgram(ProgressView *view);
