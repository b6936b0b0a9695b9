#!/bin/sh
# Installs what is missing, builds with ASan+UBSan and runs every test.
exec "$(dirname "$0")/tools/with_make.sh" test "$@"
