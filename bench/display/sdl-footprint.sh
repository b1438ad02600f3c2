#!/usr/bin/env bash
# What the one-window session costs on an X server without a GPU: starts the
# display server on the sdl backend, the creator (its caret blinking in its
# text field) and the desktop host, lets them settle, then prints for each
# process its PSS (/proc/PID/smaps_rollup), its threads, whether a GL driver
# is mapped into it, and the CPU ticks (utime + stime of /proc/PID/stat) it
# used over 10 seconds of idle; the frames composed meanwhile (the caret's
# blinks) and their pixels; and the session's total PSS.
#
#   bench/display/sdl-footprint.sh [BUILD_DIR]
#
# Without DISPLAY it runs itself under xvfb-run (Xvfb). BUILD_DIR defaults
# to build/. Exits 1 when the session's PSS is 25 MB or more or the server
# used 1 % of a core or more.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
if [ -z "${DISPLAY:-}" ]; then
	exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
bin="$build/bin"
seconds=10

session="$(mktemp -d /tmp/desknote-footprint-XXXXXX)"
mkdir -m 0700 "$session/run" "$session/home"
export DESKNOTE_RUNTIME_DIR="$session/run" XDG_CONFIG_HOME="$session/config" \
	HOME="$session/home"
unset WAYLAND_DISPLAY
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
	echo "sdl-footprint: $2" >&2
	cat "$session/server.log" >&2
	exit 2
}

"$bin/display_server" --backend sdl --size 1024x768 2>"$session/server.log" &
pids+=($!)
server=$!
wait_for '"$bin/deskctl" screen >/dev/null 2>&1' "the display server did not come up"
"$bin/desknote" >"$session/creator.log" 2>&1 &
pids+=($!)
creator=$!
wait_for '"$bin/deskctl" windows 2>/dev/null | grep -q "desknote$"' "the creator's window did not come up"
"$bin/desktop_host" >"$session/host.log" 2>&1 &
pids+=($!)
host=$!
wait_for '"$bin/deskctl" windows 2>/dev/null | grep -q "Desktop$"' "the Desktop did not come up"
sleep 2

ticks() {
	local line rest
	line="$(cat "/proc/$1/stat")"
	rest="${line##*) }"
	set -- $rest
	echo $(( ${12} + ${13} ))
}
pss() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
gl() {
	if grep -q -E 'libGLX_mesa|libEGL_mesa|swrast|llvmpipe|libLLVM|libgallium' "/proc/$1/maps"; then
		echo yes
	else
		echo no
	fi
}

counter() { "$bin/deskctl" info | awk -v name="$1" '$1 == name { print $2 }'; }

declare -A before
for pid in $server $creator $host; do before[$pid]=$(ticks "$pid"); done
framesBefore=$(counter frames)
pixelsBefore=$(counter pixels)
sleep "$seconds"
frames=$(( $(counter frames) - framesBefore ))
pixels=$(( $(counter pixels) - pixelsBefore ))
hz="$(getconf CLK_TCK)"
total=0
printf "%-14s %10s %8s %10s %s\n" process "PSS (kB)" threads "GL driver" "ticks in ${seconds} s"
for pid in $server $creator $host; do
	case $pid in
		"$server") name=display_server ;;
		"$creator") name=creator ;;
		*) name=desktop_host ;;
	esac
	used=$(( $(ticks "$pid") - ${before[$pid]} ))
	[ "$pid" = "$server" ] && serverTicks=$used
	kb=$(pss "$pid")
	total=$(( total + kb ))
	printf "%-14s %10d %8d %10s %d\n" "$name" "$kb" "$(threads "$pid")" "$(gl "$pid")" "$used"
done
echo "frames composed meanwhile (the caret's blinks): $frames, $pixels pixels" \
	"($(( frames > 0 ? pixels / frames : 0 )) a frame)"
echo "session PSS: $(( total / 1024 )) MB ($total kB); 1 tick = 1/${hz} s"
echo "server CPU while idle: $serverTicks ticks in $seconds s =" \
	"$(awk -v t="$serverTicks" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }') % of a core"
[ "$total" -lt $(( 25 * 1024 )) ] && [ $(( serverTicks * 100 )) -lt $(( hz * seconds )) ]
