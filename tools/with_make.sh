#!/bin/sh
# Runs the Makefile's target after installing make where it is missing (a fresh Debian machine
# has no make); the Makefile installs the rest. Needs root, or sudo for a user.
set -e
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  sudo="none"
fi
if ! command -v make >/dev/null 2>&1; then
  if [ "$sudo" = none ]; then
    echo "make is missing: run this as root, or install sudo (or make) first." >&2
    exit 1
  fi
  echo "Installing make"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make
fi
# Someone who can install nothing is told what is missing in one line, before make says more.
if [ "$sudo" = none ]; then
  goal="$1"
  shift
  tools/deps.sh $(make -s --no-print-directory "packages-$goal" "$@") || exit 1
  exec make "$goal" "$@"
fi
exec make "$@"
