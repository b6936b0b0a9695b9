#!/bin/sh
# Installs what is missing, builds and starts the game.
exec "$(dirname "$0")/tools/with_make.sh" run "$@"
