#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree differs from what clang-format makes of it
# with the .clang-format at the root. Run from anywhere; `clang-format -i FILE` mends a file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
format="${CLANG_FORMAT:-clang-format}"
command -v "$format" >/dev/null || { echo "check_format: $format not found" >&2; exit 2; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . \( -name '.git' -o -name 'build*' \) -prune -o \
                         \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi

# One run over every file; each unformatted line is reported as FILE:LINE:COLUMN: error: ...
report="$("$format" --dry-run --Werror "${files[@]}" 2>&1)" && exit_code=0 || exit_code=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: ${#bad[@]} of ${#files[@]} files are not formatted:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
if [ "$exit_code" -ne 0 ]; then
  echo "$report" >&2
  exit "$exit_code"
fi
echo "check_format: ${#files[@]} files formatted"
