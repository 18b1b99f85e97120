// Telling the host what a build has, one step of the initialisation each. Each returns false when the
// step failed; the failure rules differ per step (see each function).
#pragma once

#include "agsi/buildconfig.h"

namespace agsi {

bool RegisterSfrs(const BuildConfig &config);
bool RegisterVtrs(const BuildConfig &config);
bool RegisterInterrupts(const BuildConfig &config);
bool RegisterWatches(const BuildConfig &config);
bool RegisterMenus(const BuildConfig &config);

} // namespace agsi
