#!/bin/sh
# Checks the source package made by `make package`: it holds exactly the source tree's files (no
# build folder, nothing left out), and the unpacked tree configures on its own.
set -eu
tarball=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$tarball" -C "$work"
top=$(find "$work" -mindepth 1 -maxdepth 1)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/packed"
  # The tree's own files: committed or new, not those version control ignores (builds).
  git ls-files --cached --others --exclude-standard | while IFS= read -r f; do
    if [ -f "$f" ]; then printf '%s\n' "$f"; fi
  done | LC_ALL=C sort >"$work/tree"
  if ! cmp -s "$work/packed" "$work/tree"; then
    echo "the source package differs from the source tree:" >&2
    diff "$work/tree" "$work/packed" | sed -n '1,40p' >&2
    exit 1
  fi
  echo "source package: $(wc -l <"$work/packed") files, the whole source tree"
else
  echo "source package: not in a version-controlled tree, its file list is not checked"
fi
cmake -S "$top" -B "$work/build" -DRS_TESTS=OFF >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  echo "the unpacked source package does not configure" >&2
  exit 1
}
echo "source package: the unpacked tree configures"
