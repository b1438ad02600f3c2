#!/usr/bin/env bash
# Makes the pictures of docs/controls.md from a real run: a headless display
# server in a private session, and controls_test_app showing each control in
# each of its states, an alert and a dragger's menu. Writes
# docs/images/controls-*.png.
#
# usage: scripts/screenshots-controls.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bin="$build/bin"
out="$root/docs/images"
for program in display_server deskctl controls_test_app; do
	if [ ! -x "$bin/$program" ]; then
		echo "screenshots-controls: $bin/$program is not built" >&2
		exit 1
	fi
done
mkdir -p "$out"

session="$(mktemp -d /tmp/desknote-controls-XXXXXX)"
export HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config"
export XDG_DATA_HOME="$session/home/.local/share" DESKNOTE_RUNTIME_DIR="$session/run"
unset DESKNOTE_DISPLAY
mkdir -p "$HOME" "$DESKNOTE_RUNTIME_DIR"
chmod 700 "$DESKNOTE_RUNTIME_DIR"

server=""
app=""
cleanup() {
	for pid in $app $server; do kill "$pid" 2>/dev/null || true; done
	wait 2>/dev/null || true
	rm -rf "$session"
}
trap cleanup EXIT

"$bin/display_server" --backend headless --size 640x480 >"$session/server.log" 2>&1 &
server="$!"
for _ in $(seq 1 100); do "$bin/deskctl" screen >/dev/null 2>&1 && break; sleep 0.05; done

# Waits (at most 5 s) until the app printed a line starting with $1.
wait_for() {
	for _ in $(seq 1 100); do
		grep -q "^$1" "$session/app.log" 2>/dev/null && return 0
		sleep 0.05
	done
	echo "screenshots-controls: the app never said '$1'" >&2
	cat "$session/app.log" >&2
	exit 1
}

start() {
	"$bin/controls_test_app" "$@" >"$session/app.log" 2>&1 &
	app="$!"
	wait_for ready
	"$bin/deskctl" sync
}

stop() {
	kill "$app" 2>/dev/null || true
	wait "$app" 2>/dev/null || true
	app=""
}

# The frame "l t r b" of a view the app named, and its centre.
view_frame() { grep "^view $1 " "$session/app.log" | head -n 1 | cut -d' ' -f3-; }
center() { read -r l t r b <<<"$1"; echo "$(((l + r) / 2)) $(((t + b) / 2))"; }

# The screen rectangle of the window titled $1, with its border.
window_rect() {
	"$bin/deskctl" windows | awk -F '\t' -v title="$1" '$NF == title { print $3 }' \
		| tr -d '()' | awk -F ', ' '{ printf "%d,%d,%d,%d", $1 - 5, $2 - 5, $3 + 5, $4 + 5 }'
}

wait_for_window() {
	for _ in $(seq 1 100); do
		"$bin/deskctl" windows | grep -q "	$1\$" && return 0
		sleep 0.05
	done
	echo "screenshots-controls: no window '$1'" >&2
	exit 1
}

shots=()
gallery() {
	local control="$1" state="$2"
	start gallery --control "$control" --state "$state"
	local file="$out/controls-$control-$state.png"
	"$bin/deskctl" screenshot "$file" --rect 100,100,279,179
	shots+=("$file")
	stop
}

gallery box normal
for state in normal focused pressed disabled; do
	gallery text "$state"
	gallery button "$state"
done
gallery default normal
gallery default pressed
gallery dragger normal

# An alert, over the window that asked.
start alert
read -r x y <<<"$(center "$(view_frame ask)")"
"$bin/deskctl" click "$x" "$y"
wait_for "alert shown"
wait_for_window Question
"$bin/deskctl" sync
"$bin/deskctl" screenshot "$out/controls-alert.png" --rect "$(window_rect Question)"
shots+=("$out/controls-alert.png")
stop

# The dragger's menu in a shelf, its first item under the pointer.
start dragger --shelf
read -r x y <<<"$(center "$(view_frame _dragger_)")"
"$bin/deskctl" click "$x" "$y"
wait_for_window Shelf
"$bin/deskctl" move $((x + 30)) $((y + 8))
"$bin/deskctl" sync
sleep 0.1
"$bin/deskctl" sync
"$bin/deskctl" screenshot "$out/controls-dragger-menu.png" --rect $((x - 110)),$((y - 60)),$((x + 140)),$((y + 60))
shots+=("$out/controls-dragger-menu.png")
stop

echo "screenshots-controls: ${shots[*]}"
