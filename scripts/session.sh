#!/usr/bin/env bash
# Starts a desknote session from the build tree: the display server, the
# desktop host (started again if it dies), and the creator. The session lasts
# until the display server ends (close its window, or press Ctrl+C here).
#
#   scripts/session.sh [--backend auto|sdl|headless] [--size WxH] [--fullscreen]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"

for program in display_server desknote deskctl; do
	if [ ! -x "$bin/$program" ]; then
		echo "session: $bin/$program is missing; build first (./run does)" >&2
		exit 1
	fi
done

children=()
cleanup() {
	for pid in "${children[@]}"; do
		kill "$pid" 2>/dev/null || true
	done
	wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$bin/display_server" "$@" &
server=$!
children+=("$server")

# The server is ready once it answers.
for _ in $(seq 1 100); do
	"$bin/deskctl" screen >/dev/null 2>&1 && break
	kill -0 "$server" 2>/dev/null || { echo "session: the display server did not start" >&2; exit 1; }
	sleep 0.05
done

if [ -x "$bin/desktop_host" ]; then
	(
		# Stopping the session stops the host too (it saves its shelf on
		# SIGTERM), not only this loop.
		host=
		trap '[ -z "$host" ] || kill "$host" 2>/dev/null; exit 0' TERM
		delay=1
		while kill -0 "$server" 2>/dev/null; do
			started=$(date +%s)
			"$bin/desktop_host" &
			host=$!
			wait "$host" || true
			host=
			# A host that keeps dying is started less and less often.
			if [ $(( $(date +%s) - started )) -lt 10 ]; then
				delay=$(( delay < 30 ? delay * 2 : 30 ))
			else
				delay=1
			fi
			kill -0 "$server" 2>/dev/null || break
			echo "session: the desktop host ended; starting it again in ${delay}s" >&2
			sleep "$delay" &
			wait "$!" || true
		done
	) &
	children+=("$!")
else
	echo "session: no desktop host in this build yet" >&2
fi

"$bin/desknote" &
children+=("$!")

cat <<TEXT
session: running. From another shell:
  $bin/desknote --list
  $bin/desknote --text ID "new text"
  $bin/deskctl screenshot screen.png     (see the screen, e.g. with a headless server)
TEXT

wait "$server" || true
