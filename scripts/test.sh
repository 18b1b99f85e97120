#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer, -O1) and runs every test
# of the default tier: everything but the soak tests. Arguments go to ctest; with a label of their own
# (`-L soak`, `-L gui`, `-LE ...`) they choose the tier instead. Prints how long each phase took. With
# CI=true a compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
phase() {
  echo "== $1 took $((SECONDS - started)) s" >&2
  started=$SECONDS
}
started=$SECONDS
bash scripts/install-deps.sh
phase "installing the dependencies"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)
# Under CI a compiler warning fails the build.
werror=()
[ "${CI:-}" = true ] && werror=(-DVEXO_WERROR=ON)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON "${werror[@]}"
cmake --build build/test -j "$jobs"
phase "configuring and building"
tier=(-LE soak)
for arg in "$@"; do
  case "$arg" in
  -L | -LE | --label-regex | --label-exclude | -L?* | -LE?* | --label-regex=* | --label-exclude=*) tier=() ;;
  esac
done
status=0
ctest --test-dir build/test --output-on-failure -j "$jobs" "${tier[@]}" "$@" || status=$?
phase "testing"
exit $status
