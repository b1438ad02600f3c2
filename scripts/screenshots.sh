#!/usr/bin/env bash
# Makes the README's pictures from a real run: a headless display server in a
# private session, the creator with a typed line and the replicant window it
# opens. Writes docs/images/creator.png and docs/images/replicant-window.png.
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
echo "screenshots: $out/creator.png $out/replicant-window.png"
