#!/usr/bin/env bash
# Tries ./run as a new user would, on a fresh Debian: a minimal bookworm made
# by debootstrap in FOLDER (made once, copied afresh for each try), a clean clone
# of this repository's HEAD in it, then, chrooted, `./run --help` and `./run
# --backend headless`, which must install what it needs, build, start the
# session headless and say how to look at it. The note placed and listed
# through the running session, and a screenshot, show that it works.
#
#   scripts/fresh-debian.sh FOLDER      (as root; needs debootstrap)
#
# A check by hand, not a test: it downloads several hundred megabytes and
# builds the whole tree (on at most four processors).
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
folder="${1:?usage: $0 FOLDER}"
mirror="${DESKNOTE_MIRROR:-http://deb.debian.org/debian}"
fail() { echo "fresh-debian: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run this as root (debootstrap and chroot need it)"
command -v debootstrap >/dev/null || fail "debootstrap is missing: apt-get install debootstrap"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
# The system as debootstrap made it stays in base/; each try runs on a fresh
# copy of it.
base="$folder/base"
system="$folder/bookworm"
if [ ! -x "$base/usr/bin/apt-get" ]; then
	echo "fresh-debian: making a minimal bookworm in $base"
	rm -rf "$base"
	debootstrap --variant=minbase bookworm "$base" "$mirror" >"$folder/debootstrap.log" 2>&1 \
		|| fail "debootstrap failed (see $folder/debootstrap.log)"
fi
rm -rf "$system"
cp -a "$base" "$system"

# A clean clone, where a user would put it; ./run is run from elsewhere.
rm -rf "$system/home/user/desknote"
mkdir -p "$system/home/user"
git clone --quiet --no-hardlinks "$root" "$system/home/user/desknote"
echo "fresh-debian: cloned $(git -C "$root" rev-parse --short HEAD)"
cp /etc/resolv.conf "$system/etc/resolv.conf" 2>/dev/null || true

mounted=()
unmount() {
	local i
	for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap unmount EXIT
for place in proc sys dev dev/pts; do
	mount --bind "/$place" "$system/$place"
	mounted+=("$system/$place")
done
mount -t tmpfs tmpfs "$system/tmp"
mounted+=("$system/tmp")

# Inside: no display, a plain root shell's environment.
inside() {
	taskset -c 0-3 chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb \
		PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

inside /home/user/desknote/run --help >"$folder/help.out" 2>&1 || fail "./run --help failed"
grep -q "^usage: " "$folder/help.out" || fail "./run --help says: $(cat "$folder/help.out")"
echo "fresh-debian: ./run --help answers"

# ./run, from another directory, until the session says it runs.
log="$folder/run.log"
inside /bin/bash -c 'cd /tmp && exec /home/user/desknote/run --backend headless' >"$log" 2>&1 &
run=$!
for _ in $(seq 1 7200); do
	grep -q "^session: running" "$log" && break
	kill -0 "$run" 2>/dev/null || { tail -30 "$log"; fail "./run ended before the session ran"; }
	sleep 0.5
done
grep -q "^session: running" "$log" || fail "no session within an hour (see $log)"
echo "fresh-debian: ./run installed, built and started the session (log: $log)"

bin=/home/user/desknote/build/bin
for _ in $(seq 1 100); do
	inside "$bin/deskctl" windows 2>/dev/null | grep -q "	Desktop$" && break
	sleep 0.2
done
inside "$bin/deskctl" windows >"$folder/windows.out" || fail "deskctl windows failed"
grep -q "	Desktop$" "$folder/windows.out" || fail "no Desktop: $(cat "$folder/windows.out")"
grep -q "	desknote$" "$folder/windows.out" || fail "no creator: $(cat "$folder/windows.out")"
if [ -x "$system$bin/place_note" ]; then
	inside "$bin/place_note" "fresh from Debian" 40 40 >/dev/null || fail "place_note failed"
	inside "$bin/desknote" --list | grep -q "fresh from Debian" || fail "the note is not listed"
	echo "fresh-debian: a note placed and listed"
fi
inside "$bin/deskctl" screenshot /tmp/screen.png || fail "no screenshot"
cp "$system/tmp/screen.png" "$folder/screen.png"
echo "fresh-debian: the screen is in $folder/screen.png"

kill -TERM "$run"
wait "$run" || true
echo "fresh-debian: ./run works on a fresh bookworm"
