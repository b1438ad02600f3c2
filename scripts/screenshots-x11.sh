#!/usr/bin/env bash
# Makes the README's pictures of a session on a real X11 desktop: Xvfb with
# Openbox, the display server on the x11 backend in desktop mode, the
# desktop host with a background picture and a few notes, the creator with a
# typed line and the note window it opened (docs/images/x11-desktop.png);
# then in notes mode, the notes on the desktop's own wallpaper (a root
# pixmap that hsetroot sets) as windows of their own
# (docs/images/x11-notes.png).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"
out="$root/docs/images"
mkdir -p "$out"
for tool in Xvfb openbox xdotool hsetroot; do
	command -v "$tool" >/dev/null || { echo "screenshots-x11: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

session="$(mktemp -d /tmp/desknote-x11-shots-XXXXXX)"
export HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config"
export XDG_DATA_HOME="$session/home/.local/share" DESKNOTE_RUNTIME_DIR="$session/run"
mkdir -p "$HOME" "$DESKNOTE_RUNTIME_DIR"
chmod 700 "$DESKNOTE_RUNTIME_DIR"
unset WAYLAND_DISPLAY

pids=()
cleanup() {
	for (( i=${#pids[@]}-1; i>=0; i-- )); do kill "${pids[$i]}" 2>/dev/null || true; done
	wait 2>/dev/null || true
	rm -rf "$session"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 720x420x24 -nolisten tcp -noreset 3>"$session/display" \
	>"$session/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 200); do [ -s "$session/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$session/display")"
openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done

"$bin/display_server" --backend x11 --mode desktop >"$session/server.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" screen >/dev/null 2>&1 && break; sleep 0.05; done
"$bin/desktop_host" >"$session/host.out" 2>"$session/host.err" &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" windows 2>/dev/null | grep -q "Desktop" && break; sleep 0.05; done
# The creator first: it records where the notes' code lies.
"$bin/desknote" >"$session/desknote.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" windows 2>/dev/null | grep -q desknote && break; sleep 0.05; done
sleep 0.3
"$bin/deskctl" background "$root/docs/images/background-sample.png" --mode scaled
"$bin/place_note" "call the bank" 430 300 >/dev/null
"$bin/place_note" "buy bread, milk and coffee" 420 60 >/dev/null
"$bin/place_note" "desknote on Openbox" 500 370 >/dev/null
sleep 0.3
xdotool mousemove 100 108 click 1
xdotool type --delay 20 "water the plants"
xdotool key Return
for _ in $(seq 1 100); do "$bin/deskctl" windows | grep -q "Replicant!" && break; sleep 0.05; done
# The note window beside the creator, moved by its tab as a user would.
xdotool mousemove 150 54 mousedown 1 sleep 0.2 mousemove 152 55 sleep 0.2 \
	mousemove 200 90 sleep 0.1 mousemove 250 150 sleep 0.1 mouseup 1
sleep 0.5
xdotool mousemove 700 410
sleep 0.3
"$bin/x11_screenshot" "$out/x11-desktop.png"
echo "screenshots-x11: $out/x11-desktop.png"

# Notes mode: the same notes, on the desktop's own wallpaper.
for (( i=${#pids[@]}-1; i>=2; i-- )); do kill "${pids[$i]}" 2>/dev/null || true; wait "${pids[$i]}" 2>/dev/null || true; done
pids=("${pids[0]}" "${pids[1]}")
hsetroot -fill "$root/docs/images/background-sample.png" >/dev/null
"$bin/display_server" --backend x11 --mode notes >"$session/server.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" screen >/dev/null 2>&1 && break; sleep 0.05; done
"$bin/desktop_host" >"$session/host.out" 2>"$session/host.err" &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" windows 2>/dev/null | grep -q "Desktop" && break; sleep 0.05; done
"$bin/desknote" >"$session/desknote.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" windows 2>/dev/null | grep -q desknote && break; sleep 0.05; done
sleep 0.5
xdotool mousemove 700 410
sleep 0.3
"$bin/x11_screenshot" "$out/x11-notes.png"
echo "screenshots-x11: $out/x11-notes.png"
