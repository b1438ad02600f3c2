#!/usr/bin/env bash
# Starts a desknote session from the build tree: the display server, the
# desktop host (started again if it dies), and the creator. The session lasts
# until the display server ends (close its window, or press Ctrl+C here).
#
# One session runs at a time: started while one runs, it says so and exits
# with status 1, leaving the running one alone.
#
#   scripts/session.sh [--backend auto|sdl|wayland|x11|headless]
#                      [--mode notes|desktop] [--size WxH] [--fullscreen]
#
# On a Wayland desktop with the layer shell (sway, Hyprland, KDE Plasma) and
# on an X11 desktop the notes go on the desktop itself (the wayland or x11
# backend in notes mode); --backend sdl gives the one-window session instead.
# DESKNOTE_BUILD_DIR chooses the build tree (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${DESKNOTE_BUILD_DIR:-$root/build}/bin"

for program in display_server desknote deskctl; do
	if [ ! -x "$bin/$program" ]; then
		echo "session: $bin/$program is missing; build first (./run does)" >&2
		exit 1
	fi
done

# A display server that answers is another session's.
if "$bin/deskctl" screen >/dev/null 2>&1; then
	echo "session: a desknote session is already running here; stop it first" >&2
	exit 1
fi

# Stopped in the reverse order of their start, the display server last, so
# that the desktop host saves its shelf while the server still runs.
children=()
cleanup() {
	local i
	for ((i = ${#children[@]} - 1; i >= 0; i--)); do
		kill "${children[i]}" 2>/dev/null || true
		wait "${children[i]}" 2>/dev/null || true
	done
	wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server is ready when it says it listens; what it says reaches the
# terminal through a pipe, read here until then. Readiness is its own word:
# another server that answers on the socket is not ours.
pipe_dir="$(mktemp -d "${TMPDIR:-/tmp}/desknote-session-XXXXXX")"
mkfifo -m 600 "$pipe_dir/server"
"$bin/display_server" "$@" 2>"$pipe_dir/server" &
server=$!
children+=("$server")
exec 3<"$pipe_dir/server"
rm -rf "$pipe_dir"
ready=
refused=
while IFS= read -r -t 60 -u 3 line; do
	printf '%s\n' "$line" >&2
	case "$line" in
		"display_server: "*" listening on "*) ready=1; break ;;
		"display_server: another display server "*) refused=1 ;;
	esac
done
if [ -z "$ready" ]; then
	if [ -n "$refused" ]; then
		echo "session: a desknote session is already running here; stop it first" >&2
	else
		echo "session: the display server did not start" >&2
	fi
	exit 1
fi
# The rest of what the server says goes on to the terminal.
cat <&3 >&2 &
exec 3<&-

if [ -x "$bin/desktop_host" ]; then
	(
		# Stopping the session stops the host too (it saves its shelf on
		# SIGTERM), not only this loop.
		host=
		trap '[ -z "$host" ] || { kill "$host" 2>/dev/null; wait "$host"; }; exit 0' TERM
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
