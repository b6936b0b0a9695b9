#!/bin/sh
# Installs the Debian packages named that are missing (without recommended packages), as root or
# through sudo. A user who can do neither is told in one line what to install, and nothing else.
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "Packages missing:$missing. Install them as root with" \
    "\"apt-get install --no-install-recommends$missing\", or install sudo, then run this again." >&2
  exit 1
fi
echo "Installing:$missing"
$sudo apt-get update -qq &&
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
