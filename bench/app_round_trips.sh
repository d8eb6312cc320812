#!/bin/sh
# Page-to-native round trips per second: the real app beside a bare web view.
# usage: bench/app_round_trips.sh BUILD_DIR
set -eu
if [ "$#" -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
exec python3 "$(dirname "$0")/app_round_trips.py" "$1"
