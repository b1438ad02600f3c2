#!/usr/bin/env bash
# Starts a desknote session from the build tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"

if [ ! -x "$bin/desknote" ]; then
	echo "session: the kits are built; the program is not there yet." >&2
	exit 1
fi
exec "$bin/desknote" "$@"
