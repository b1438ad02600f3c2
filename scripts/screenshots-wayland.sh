#!/usr/bin/env bash
# Makes the README's picture of notes on a Wayland desktop from a real run: a
# headless sway (pixman renderer) with a wallpaper, the display server on it
# in notes mode, the desktop host with a few notes, the creator as a window
# of the compositor; grim takes the compositor's screenshot. Writes
# docs/images/wayland-notes.png. sway refuses to run as root: under root it
# runs as nobody, as the tests run it.
#
#   scripts/screenshots-wayland.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build}/bin"
out="$root/docs/images"
for tool in sway swaymsg grim; do
	command -v "$tool" >/dev/null || {
		echo "screenshots-wayland: $tool is not installed (scripts/setup.sh installs it)" >&2
		exit 1
	}
done
mkdir -p "$out"

session="$(mktemp -d /tmp/desknote-wayland-shots-XXXXXX)"
chmod 0711 "$session"
export HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config"
export XDG_DATA_HOME="$session/home/.local/share" DESKNOTE_RUNTIME_DIR="$session/run"
mkdir -p "$HOME" "$DESKNOTE_RUNTIME_DIR" "$session/sway/run"
chmod 700 "$DESKNOTE_RUNTIME_DIR" "$session/sway/run"
chmod 0711 "$session/sway"

pids=()
cleanup() {
	local i
	for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
		kill "${pids[i]}" 2>/dev/null || true
		wait "${pids[i]}" 2>/dev/null || true
	done
	rm -rf "$session"
}
trap cleanup EXIT

wait_for() {
	for _ in $(seq 200); do eval "$1" && return 0; sleep 0.05; done
	echo "screenshots-wayland: $2" >&2
	exit 1
}

# The compositor, its wallpaper the sample background.
cp "$root/docs/images/background-sample.png" "$session/sway/wallpaper.png"
cat >"$session/sway/config" <<CONFIG
output HEADLESS-1 mode 800x500 position 0 0 bg $session/sway/wallpaper.png fill
default_border none
focus_follows_mouse no
CONFIG
chmod 0644 "$session/sway/config" "$session/sway/wallpaper.png"
run_as=()
if [ "$(id -u)" = 0 ]; then
	chown nobody "$session/sway/run"
	run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$session/sway" \
	XDG_RUNTIME_DIR="$session/sway/run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
	WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
	"${run_as[@]}" sway -c "$session/sway/config" >"$session/sway.log" 2>&1 &
pids+=("$!")
wait_for 'ls "$session"/sway/run/sway-ipc.* >/dev/null 2>&1 && [ -S "$session/sway/run/wayland-1" ]' \
	"sway did not come up: $(cat "$session/sway.log" 2>/dev/null)"
export WAYLAND_DISPLAY="$session/sway/run/wayland-1"
SWAYSOCK="$(ls "$session"/sway/run/sway-ipc.*)"
export SWAYSOCK
wait_for 'grim "$session/probe.png" 2>/dev/null' "grim takes no screenshot"

# The session as ./run starts it there: auto takes the wayland backend.
"$bin/display_server" >"$session/server.log" 2>&1 &
pids+=("$!")
wait_for '"$bin/deskctl" screen >/dev/null 2>&1' "the display server did not come up"
"$bin/desknote" >"$session/creator.log" 2>&1 &
pids+=("$!")
wait_for '"$bin/deskctl" windows 2>/dev/null | grep -q "desknote$"' "the creator did not come up"
"$bin/desktop_host" >"$session/host.out" 2>"$session/host.err" &
pids+=("$!")
wait_for '"$bin/deskctl" windows 2>/dev/null | grep -q "Desktop$"' "the Desktop did not come up"
"$bin/place_note" "call the bank" 40 420 >/dev/null
"$bin/place_note" "buy bread, milk and coffee" 470 60 >/dev/null
"$bin/place_note" "desknote on the compositor's own desktop" 430 440 >/dev/null
wait_for '"$bin/desknote" --list | grep -q "out of 3 replicants"' "the notes are not on the shelf"
# The creator floats at the middle of the output, its line typed.
swaymsg '[app_id=desknote] floating enable' >/dev/null
"$bin/deskctl" type "water the plants"
"$bin/deskctl" sync
sleep 0.5
grim "$out/wayland-notes.png"
echo "screenshot: $out/wayland-notes.png"
