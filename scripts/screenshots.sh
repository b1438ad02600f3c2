#!/usr/bin/env bash
# Makes the README's pictures from a real run: a headless display server in a
# private session, the creator with a typed line and the replicant window it
# opens, and the Desktop with a background image and a few notes. Writes
# docs/images/creator.png, docs/images/replicant-window.png and
# docs/images/desktop.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"
out="$root/docs/images"
mkdir -p "$out"

session="$(mktemp -d /tmp/desknote-shots-XXXXXX)"
export HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config"
export XDG_DATA_HOME="$session/home/.local/share" DESKNOTE_RUNTIME_DIR="$session/run"
mkdir -p "$HOME" "$DESKNOTE_RUNTIME_DIR"
chmod 700 "$DESKNOTE_RUNTIME_DIR"

pids=()
cleanup() {
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
	wait 2>/dev/null || true
	rm -rf "$session"
}
trap cleanup EXIT

"$bin/display_server" --backend headless --size 480x300 >"$session/server.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" screen >/dev/null 2>&1 && break; sleep 0.05; done

"$bin/desknote" >"$session/desknote.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" windows 2>/dev/null | grep -q desknote && break; sleep 0.05; done
"$bin/deskctl" type "call the bank"
"$bin/deskctl" sync
"$bin/deskctl" screenshot "$out/creator.png" --rect 40,40,279,219

"$bin/deskctl" key Enter
for _ in $(seq 1 100); do "$bin/deskctl" windows | grep -q "Replicant!" && break; sleep 0.05; done
sleep 0.2
"$bin/deskctl" sync
"$bin/deskctl" screenshot "$out/replicant-window.png" --rect 40,40,279,219

# The Desktop: a background picture, a few notes over it.
"$bin/deskctl" key Escape
"$bin/desktop_host" >"$session/host.out" 2>"$session/host.err" &
pids+=("$!")
for _ in $(seq 1 100); do "$bin/deskctl" windows | grep -q "Desktop" && break; sleep 0.05; done
sleep 0.3
"$bin/deskctl" background "$root/docs/images/background-sample.png" --mode scaled
"$bin/place_note" "call the bank" 40 230 >/dev/null
"$bin/place_note" "buy bread, milk and coffee" 280 60 >/dev/null
"$bin/place_note" "desknote on Linux" 300 250 >/dev/null
sleep 0.5
"$bin/deskctl" sync
"$bin/deskctl" screenshot "$out/desktop.png"
echo "screenshots: $out/creator.png $out/replicant-window.png $out/desktop.png"
