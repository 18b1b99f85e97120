#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the project differs from what the repository's
# .clang-format makes of it. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find app board platform agsi agdi regtool tests \( -name '*.cpp' -o -name '*.h' \) \
  -type f 2>/dev/null | sort)
# One clang-format per batch of files; it names every file that would change.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run -Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  printf 'Not formatted with .clang-format (fix: clang-format -i FILE):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted"
