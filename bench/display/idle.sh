#!/usr/bin/env bash
# Shows that an idle session costs no CPU: starts a headless display server
# and a client with a window, lets them settle, then reads the CPU time of
# every thread of both (utime + stime in /proc/<pid>/task/*/stat) at the
# start and the end of 10 seconds and prints what each used.
#
#   bench/display/idle.sh [BUILD_DIR [BACKEND]]
#   xvfb-run -a bench/display/idle.sh build sdl
#
# BUILD_DIR defaults to build/, BACKEND to headless. Exits 1 when any
# thread used CPU time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
backend="${2:-headless}"
seconds=10

session="$(mktemp -d /tmp/desknote-idle-XXXXXX)"
mkdir -m 0700 "$session/run"
export DESKNOTE_RUNTIME_DIR="$session/run" XDG_CONFIG_HOME="$session/config"
pids=()
cleanup() {
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
	wait 2>/dev/null || true
	rm -rf "$session"
}
trap cleanup EXIT

"$build/bin/display_server" --backend "$backend" --size 1024x768 2>"$session/server.log" &
pids+=($!)
server=$!
for _ in $(seq 100); do [ -S "$session/run/display" ] && break; sleep 0.05; done
"$build/bin/display_test_client" --frame 100,100,499,399 --color 3080c0 \
	>"$session/client.log" 2>&1 &
pids+=($!)
client=$!
for _ in $(seq 100); do grep -q '^window' "$session/client.log" 2>/dev/null && break; sleep 0.05; done
grep -q '^window' "$session/client.log" || { echo "idle: the client has no window" >&2; exit 2; }
sleep 1

# Ticks (utime + stime) of each thread of a process: "tid name ticks" lines.
ticks() {
	for stat in /proc/"$1"/task/*/stat; do
		# The name is in parentheses and may hold spaces; fields follow it.
		line="$(cat "$stat" 2>/dev/null)" || continue
		tid="${line%% *}"
		name="${line#*(}"; name="${name%)*}"
		rest="${line##*) }"
		set -- $rest
		echo "$tid ${name// /_} $(( ${12} + ${13} ))"
	done
}

declare -A before
for pid in $server $client; do
	while read -r tid name used; do before[$tid]=$used; done < <(ticks "$pid")
done
sleep "$seconds"
total=0
printf "%-8s %-10s %-22s %s\n" process thread name "ticks in ${seconds} s"
for pid in $server $client; do
	kind=server; [ "$pid" = "$client" ] && kind=client
	while read -r tid name used; do
		delta=$(( used - ${before[$tid]:-0} ))
		total=$(( total + delta ))
		printf "%-8s %-10s %-22s %d\n" "$kind" "$tid" "$name" "$delta"
	done < <(ticks "$pid")
done
hz="$(getconf CLK_TCK)"
echo "total: $total ticks (1 tick = 1/${hz} s) over ${seconds} s"
[ "$total" -eq 0 ]
