/*
 * Starts a USB session in a fixed order: connect, read the IP version, close fast-program mode,
 * transfer the program, then read IDM and SFRs. Most steps test UsbIpConnected first, so a link
 * lost midway skips the remaining target traffic. The progress box lives until the breakpoints are
 * loaded, and the check thread is started whether or not the link survived; only then does a lost
 * link return false.
 */
#include "app/link/UsbSession.h"

#include "app/link/CheckThread.h"
#include "app/link/FlashSteps.h"
#include "app/link/LinkHooks.h"
#include "app/link/UsbLink.h"
#include "app/link/UsbTargetOps.h"
#include "app/link/UsbTransfer.h"
#include "app/model/vars.h"

bool UsbStartSession() {
    if (!UsbConnect()) return false;
    UsbReadIpVersion();
    std::unique_ptr<ProgressView> progress;
    if (UsbIpConnected) {
        if (LinkHooks.CreateProgress) progress = LinkHooks.CreateProgress();
        UsbCloseFastProgram();
    }
    if (UsbIpConnected) {
        // A Banking setting of 1 selects the banked transfer; any other value transfers one
        // program image.
        if (ProjectSettings.Banking == 1)
            UsbTransferBanks(progress.get());
        else
            UsbTransferProgram(progress.get());
    }
    if (UsbIpConnected) {
        if (progress) progress->SetCaption("IDM download. Please wait...");
        UsbReadIdm();
    }
    if (UsbIpConnected) {
        if (progress) progress->SetCaption("SFR download. Please wait...");
        UsbReadSfrs();
    }
    // Closing the flash log and reading the PC are not gated here; UsbReadPc itself returns when
    // the IP is down.
    CloseFlashLogStep();
    UsbReadPc();
    if (UsbIpConnected && LinkHooks.LoadBreakpoints) LinkHooks.LoadBreakpoints();
    progress.reset();
    StartCheckThread();
    if (!UsbIpConnected) return false;
    if (LinkHooks.RestoreAfterConnect) LinkHooks.RestoreAfterConnect();
    return true;
}
