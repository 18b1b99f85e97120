#!/usr/bin/env bash
# Builds the debugger and takes a picture of its main window with the demo project open, the
# registers panel and the trace window, of the about box, the update notice and the splash, of the
# tool bars restored from a saved layout (two rows, one tool bar hidden), of the program window
# stepped into find_primes with a breakpoint set, and of its go-to dialog, of the memory cell, SFR
# and hardware breakpoint editors, and of the memory windows with the external window's dialogs, under
# Qt's offscreen platform (no display needed). Writes build/screenshots/mainwin.png, about.png,
# update.png, splash.png, toolbars.png, prgwin.png, gotoaddr.png, ramedit.png, xramedit.png,
# sfredit.png, hwbreak.png, ramwin.png, xramwin.png, sfrwin.png, xrampage.png and xramgoto.png.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j3 --target mainwin_screenshot
mkdir -p build/screenshots
QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR="$PWD" build/release/tests/main/mainwin_screenshot \
  "$PWD/build/screenshots/mainwin.png" "$PWD/build/screenshots/toolbars.png" \
  "$PWD/build/screenshots/prgwin.png" "$PWD/build/screenshots/gotoaddr.png" \
  "$PWD/build/screenshots/ramedit.png" "$PWD/build/screenshots/xramedit.png" \
  "$PWD/build/screenshots/sfredit.png" "$PWD/build/screenshots/hwbreak.png" \
  --memory-windows "$PWD/build/screenshots"

# The settings dialog's pages (settings-general.png, settings-cpu.png, settings-peripherals.png,
# settings-autorefresh.png) and the wizard's (wizard-type.png, wizard-architecture.png, wizard-bank.png,
# wizard-rom.png, wizard-source.png, wizard-flash.png).
cmake --build build/release -j3 --target settings_screenshot
QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR="$PWD" build/release/tests/support/settingsshot/settings_screenshot \
  "$PWD/build/screenshots"
