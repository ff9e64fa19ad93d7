#!/bin/sh
# The libraries Windows lacks: scripts/deps.sh's win target (see there).
#   win/deps.sh PREFIX_FILE
exec "$(dirname "$0")/../scripts/deps.sh" win "$@"
