#!/usr/bin/env bash
# Builds the debugger and takes a picture of its main window with the demo project open, the
# registers panel and the trace window, of the about box, the update notice and the splash, of the
# tool bars restored from a saved layout (two rows, one tool bar hidden), of the program window
# stepped into find_primes with a breakpoint set, and of its go-to dialog, of the memory cell, SFR
# and hardware breakpoint editors, and of the memory windows with the external window's dialogs, under
# Qt's offscreen platform (no display needed). Writes build/screenshots/mainwin.png, about.png,
# update.png, splash.png, toolbars.png, prgwin.png, gotoaddr.png, ramedit.png, xramedit.png,
# sfredit.png, hwbreak.png, ramwin.png, xramwin.png, sfrwin.png, xrampage.png and xramgoto.png; of
# the source window and the symbol explorers: source.png, symbols.png and symboldebug.png; of the
# watch windows: watch.png and watchdebug.png; where windows open on two screen sizes:
# placement-1600x1000.png, placement-1024x600.png, and a flash question: flash-question.png.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j3 --target mainwin_screenshot
mkdir -p build/screenshots
QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR="$PWD" build/release/tests/main/mainwin_screenshot \
  "$PWD/build/screenshots/mainwin.png" "$PWD/build/screenshots/toolbars.png" \
  "$PWD/build/screenshots/prgwin.png" "$PWD/build/screenshots/gotoaddr.png" \
  "$PWD/build/screenshots/ramedit.png" "$PWD/build/screenshots/xramedit.png" \
  "$PWD/build/screenshots/sfredit.png" --memory-windows "$PWD/build/screenshots"
# The register windows over a copy of the demo after some steps (red values), a port 1 pin pulled
# low: port1.png, timer0.png and interrupts.png.
cmake --build build/release -j3 --target winview
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
regwin="$scratch/regwin"
mkdir -p "$regwin"
cp -r data/demo/. "$regwin"
QT_QPA_PLATFORM=offscreen build/release/tests/support/winview/winview "$regwin/demo.vexo" \
  --open TPort1Form --open TTimer0Form --open TIntForm --step 3 \
  --click TPort1Form.Port1_P2 --select TTimer0Form.Timer0_mode=1 --step 40 --grab "$regwin/grab" >/dev/null
cp "$regwin/grab/TPort1Form.png" build/screenshots/port1.png
cp "$regwin/grab/TTimer0Form.png" build/screenshots/timer0.png
cp "$regwin/grab/TIntForm.png" build/screenshots/interrupts.png
# UART 0 on the demo after some steps: uart0.png. On a copy switched to the Esker core with
# timer 2 with compare/capture, UART 1 and the MDU: timer2cc.png, ccunit.png, uart1.png, mdu.png;
# on one switched to the Brenna core with timer 2: timer2.png.
QT_QPA_PLATFORM=offscreen build/release/tests/support/winview/winview "$regwin/demo.vexo" \
  --open TUart0Form --step 40 --grab "$regwin/uart" >/dev/null
cp "$regwin/uart/TUart0Form.png" build/screenshots/uart0.png
units="$scratch/units"
mkdir -p "$units"
cp -r data/demo/. "$units"
sed -i 's/^CPUNAME=.*/CPUNAME=Esker/; s/^TIMER2CC=.*/TIMER2CC=TRUE/; s/^UART1=.*/UART1=TRUE/; s/^MDU=.*/MDU=TRUE/' \
  "$units/demo.vexo"
QT_QPA_PLATFORM=offscreen build/release/tests/support/winview/winview "$units/demo.vexo" \
  --open TTimer2CCForm --open TCCunitForm --open TUart1Form --open TMDUForm --step 3 \
  --select TTimer2CCForm.Timer2cc_mode=1 --select TCCunitForm.Channel_ComboBox=1 \
  --dblclick TMDUForm.MD0_Edit --type TMDUForm.MD0_Edit=0x34 --step 10 --grab "$units/grab" >/dev/null
cp "$units/grab/TTimer2CCForm.png" build/screenshots/timer2cc.png
cp "$units/grab/TCCunitForm.png" build/screenshots/ccunit.png
cp "$units/grab/TUart1Form.png" build/screenshots/uart1.png
cp "$units/grab/TMDUForm.png" build/screenshots/mdu.png
sed -i 's/^CPUNAME=.*/CPUNAME=Brenna/; s/^TIMER2CC=.*/TIMER2CC=FALSE/; s/^TIMER2=.*/TIMER2=TRUE/' "$units/demo.vexo"
QT_QPA_PLATFORM=offscreen build/release/tests/support/winview/winview "$units/demo.vexo" \
  --open TTimer2Form --step 3 --select TTimer2Form.Timer2_mode=1 --step 10 --grab "$units/brenna" >/dev/null
cp "$units/brenna/TTimer2Form.png" build/screenshots/timer2.png
# The timer 0 window of the board project against qlbsim (no pin group on a board): timer0-board.png.
cmake --build build/release -j3 --target qlbsim
board="$scratch/board"
mkdir -p "$board"
cp data/demo/demo.ihx data/demo/demo.cdb data/demo/demo.c data/demo/demo-board.vexo "$board"
build/release/tests/support/qlbsim/qlbsim --usb-socket "$board/qlb.sock" --project "$board/demo-board.vexo" \
  >"$board/qlbsim.out" 2>&1 &
qlbsim_pid=$!
for _ in $(seq 50); do grep -q listening "$board/qlbsim.out" && break; sleep 0.1; done
QT_QPA_PLATFORM=offscreen VEXO_QLB_SOCKET="$board/qlb.sock" build/release/tests/support/winview/winview \
  "$board/demo-board.vexo" --open TTimer0Form --step 3 --grab "$board/grab" >/dev/null
# The hardware breakpoint dialog of the board project with its four breakpoints set: hwbreak.png.
QT_QPA_PLATFORM=offscreen VEXO_QLB_SOCKET="$board/qlb.sock" build/release/tests/support/winview/winview \
  "$board/demo-board.vexo" --open TBreakForm --click TBreakForm.CodeEnable \
  --dblclick TBreakForm.CodeAddress --type TBreakForm.CodeAddress=0x0123 \
  --click TBreakForm.IdmWrite --click TBreakForm.IdmWriteMask --dblclick TBreakForm.IdmAddress \
  --type TBreakForm.IdmAddress=0x30 --dblclick TBreakForm.IdmMask --type TBreakForm.IdmMask=0x55 \
  --click TBreakForm.SfrRead --dblclick TBreakForm.SfrAddress --type TBreakForm.SfrAddress=0x90 \
  --click TBreakForm.XdmRead --dblclick TBreakForm.XdmAddress --type TBreakForm.XdmAddress=0x000010 \
  --grab "$board/break" >/dev/null
kill "$qlbsim_pid"
cp "$board/grab/TTimer0Form.png" build/screenshots/timer0-board.png
cp "$board/break/TBreakForm.png" build/screenshots/hwbreak.png
# The UART0 terminal on the demo and its settings dialog: uart0term.png, uart0termsettings.png.
cmake --build build/release -j3 --target term_screenshot
QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR="$PWD" build/release/tests/windows/tools/term_screenshot \
  "$PWD/build/screenshots"

# The source window stopped in find_primes with a software breakpoint, the demo's symbol explorer
# (legacy model) and that of an OMF-51 project (default model): source.png, symbols.png and
# symboldebug.png, taken by winview.
shots="$scratch/shots"
mkdir -p "$shots"
cp data/demo/demo.ihx data/demo/demo.cdb data/demo/demo.c data/demo/demo.vexo \
  tests/debuginfo/fixtures/symboldebug/explorer.omf tests/debuginfo/fixtures/symboldebug/explorer.vexo "$shots"
stop_line=$(grep -n 'primes\[count++\] = i;' data/demo/demo.c | cut -d: -f1)
stop_address=$(grep "^L:C\$demo.c\$$stop_line\\$" data/demo/demo.cdb | sed 's/.*://')
build/release/tests/support/winview/winview "$shots/demo.vexo" --open TSourceForm --line TSourceForm=65 \
  --menu 'TSourceForm=Toggle Software Breakpoint' --run-to "0x$stop_address" --line TSourceForm=60 \
  --resize TSourceForm=520x600 --open TSymbolForm --tree 'TSymbolForm=demo/find_primes/Block/count' \
  --grab "$shots/demo" >/dev/null
build/release/tests/support/winview/winview "$shots/explorer.vexo" --open TSymbolDebugForm \
  --tree 'TSymbolDebugForm=EXPLORER/main/Block/t' --grab "$shots/explorer" >/dev/null
cp "$shots/demo/TSourceForm.png" build/screenshots/source.png
cp "$shots/demo/TSymbolForm.png" build/screenshots/symbols.png
cp "$shots/explorer/TSymbolDebugForm.png" build/screenshots/symboldebug.png

# The settings dialog's pages (settings-general.png, settings-cpu.png, settings-peripherals.png,
# settings-autorefresh.png) and the wizard's (wizard-intro.png, wizard-type.png, wizard-architecture.png,
# wizard-bank.png, wizard-rom.png, wizard-source.png, wizard-flash.png).
cmake --build build/release -j3 --target settings_screenshot
QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR="$PWD" build/release/tests/support/settingsshot/settings_screenshot \
  "$PWD/build/screenshots"
# The watch windows: the demo's (legacy model) stopped twice at the same line of find_primes (the
# first prime stored in between; the local count, in registers, counts it) with
# the primes table unfolded: watch.png; the OMF-51 explorer
# project's (default model) with its table unfolded, a local of count and ticks changed by a step (red):
# watchdebug.png.
build/release/tests/support/winview/winview "$shots/demo.vexo" --open TSymbolForm \
  --drag 'TSymbolForm=demo/find_primes/Block/count' --drag 'TSymbolForm=Global Symbols/prime_count' \
  --drag 'TSymbolForm=Global Symbols/primes' --run-to "0x$stop_address" --step 1 --run-to "0x$stop_address" \
  --row TWatchForm.WatchGrid=2 --dblclick TWatchForm.WatchGrid --resize TWatchForm=560x300 \
  --grab "$shots/watch" >/dev/null
build/release/tests/support/winview/winview "$shots/explorer.vexo" --open TSymbolDebugForm \
  --drag 'TSymbolDebugForm=EXPLORER/ticks' --drag 'TSymbolDebugForm=EXPLORER/count/n' \
  --drag 'TSymbolDebugForm=EXPLORER/table' --row TWatchDebugForm.WatchDebugGrid=2 \
  --dblclick TWatchDebugForm.WatchDebugGrid --step 3 --resize TWatchDebugForm=560x300 \
  --grab "$shots/watchdebug" >/dev/null
cp "$shots/watch/TWatchForm.png" build/screenshots/watch.png
cp "$shots/watchdebug/TWatchDebugForm.png" build/screenshots/watchdebug.png
# The internal RAM window right after its editor's OK (0x08, report_length, set to 0x55 with a write
# breakpoint), before any step: the new value and the teal corner at once: ramwin-edited.png.
build/release/tests/support/winview/winview "$shots/demo.vexo" --open TRamForm --cell TRamForm=0x08 \
  --dblclick TRamForm.grid --dblclick TRamEditForm.ValueEdit --type TRamEditForm.ValueEdit=0x55 \
  --click TRamEditForm.SoftWrite --click TRamEditForm.OkButton --grab "$shots/ramedited" >/dev/null
cp "$shots/ramedited/TRamForm.png" build/screenshots/ramwin-edited.png
# A board session: the main window with demo-board open against qlbsim, and the progress box of the
# session start at the program upload: board-session.png, progress.png.
cmake --build build/release -j3 --target link_screenshot
QT_QPA_PLATFORM=offscreen build/release/tests/link/screenshot/link_screenshot "$PWD" \
  build/screenshots/board-session.png build/screenshots/progress.png
# The simulator plug-in's peripheral dialogs after a short script (timers running, a byte sent, compare
# and port values set): agsi-RESOURCE.png for Esker's 14 dialogs and Brenna's "Timer/Counter 2".
cmake --build build/release -j3 --target agsi-view
agsi="$scratch/agsi"
mkdir -p "$agsi"
cat > "$agsi/script" <<'SCRIPT'
sfr 0x89 0x21
sfr 0x8D 0xFD
sfr 0x88 0x50
sfr 0x98 0x50
sfr 0x99 0x41
sfr 0xEC 0x53
sfr 0xEF 0xA5
sfr 0xCE 0x62
sfr 0xC8 0x11
sfr 0xC2 0x34
sfr 0xC3 0x12
sfr 0x90 0x0F
sfr 0xF9 0x34
sfr 0xFA 0x12
sfr 0xF4 0xA0
sfr 0xF1 0x42
vtr EXTINT 0x7D
run 3000
SCRIPT
esker=()
for entry in "&Main clock" "I/&O Ports" "Timer &0" "Timer &1" "Timer 2 &Compare/Capture" "&Watchdog" \
  "Uart &0" "Uart &1" "&SPI" "M&du" "&External Interrupts" "&Power Management Unit" "I2C&M" "I2C&S"; do
  esker+=(--open "$entry")
done
QT_QPA_PLATFORM=offscreen build/release/tests/support/agsi-view/agsi-view build/release/agsi/Esker.so \
  --script "$agsi/script" "${esker[@]}" --grab "$agsi/esker" >/dev/null
printf 'sfr 0xCA 0xF0\nsfr 0xCB 0xFF\nsfr 0xC8 0x04\nrun 500\n' > "$agsi/brenna-script"
QT_QPA_PLATFORM=offscreen build/release/tests/support/agsi-view/agsi-view build/release/agsi/Brenna.so \
  --script "$agsi/brenna-script" --open "Timer &2" --grab "$agsi/brenna" >/dev/null
for picture in "$agsi"/esker/*.png "$agsi"/brenna/*.png; do
  cp "$picture" "build/screenshots/agsi-$(basename "$picture")"
done
# The flash-device editor on SST39SF010A of data/FLASH: flash-settings.png.
cmake --build build/release -j3 --target link_ui_tests
QT_QPA_PLATFORM=offscreen FLASH_SETTINGS_PNG="$PWD/build/screenshots/flash-settings.png" \
  build/release/tests/link/ui/link_ui_tests --gtest_filter=FormBench.ShowsTheDeviceAndItsSectors >/dev/null
# The target driver's "Target Setup" as the library shows it (JTAG, caches, an exclude window, four
# banks): driver-target-setup.png.
cmake --build build/release -j3 --target agdi-target-shot
QT_QPA_PLATFORM=offscreen build/release/tests/agdi/ui/agdi-target-shot \
  "$PWD/build/screenshots/driver-target-setup.png" >/dev/null
# The driver's "Flash Download Setup" on data/FLASH with SST39SF010A chosen: driver-flash-setup.png.
cmake --build build/release -j3 --target agdi_flash_setup_view_tests
QT_QPA_PLATFORM=offscreen DRIVER_FLASH_SETUP_PNG="$PWD/build/screenshots/driver-flash-setup.png" \
  build/release/tests/agdi/agdi_flash_setup_view_tests --gtest_filter='*PictureOnTheInstalledDevices' >/dev/null
# Where windows open from a fresh profile on screens of 1600 x 1000 and 1024 x 600: the demo with its
# source, program, three memory, watch and UART terminal windows (placement-1600x1000.png,
# placement-1024x600.png); and the progress box of a flash programming with a question in front of it
# (flash-question.png).
cmake --build build/release -j3 --target placement_screenshot
for size in 1600x1000 1024x600; do
  screens="$scratch/screen-$size.json"
  printf '{"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %s, "height": %s, "logicalDpi": 96}]}\n' \
    "${size%x*}" "${size#*x}" >"$screens"
  QT_QPA_PLATFORM="offscreen:configfile=$screens" VEXO_SOURCE_DIR="$PWD" \
    build/release/tests/main/placement_screenshot "$PWD/build/screenshots/placement-$size.png" >/dev/null
done
QT_QPA_PLATFORM="offscreen:configfile=$scratch/screen-1024x600.json" VEXO_SOURCE_DIR="$PWD" \
  build/release/tests/main/placement_screenshot --flash-question "$PWD/build/screenshots/flash-question.png" >/dev/null
