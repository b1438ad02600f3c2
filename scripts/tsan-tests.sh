#!/usr/bin/env bash
# Runs the tests of the thread sanitizer tree (build-tsan/, made by
# scripts/build.sh tsan). Every process the tests start, servers and clients
# included, writes what ThreadSanitizer finds to a file of its own; the run
# fails when a test fails or when any process reported anything, and prints
# the reports. Arguments go to ctest (-j N, -R REGEX ...).
#
# The checks that a process sleeps while it waits are left out here:
# ThreadSanitizer's own thread wakes ten times a second in every process.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
if [ ! -f "$build/CTestTestfile.cmake" ]; then
	echo "tsan-tests: $build is not built; run scripts/build.sh tsan" >&2
	exit 1
fi

idle_checks='ThePeerIsQuietOnceTheConversationEnds'
idle_checks+='|OnceTheClientsAreDoneTheHostAndTheServerSleep'
idle_checks+='|AnAlertReturnsThePressedButtonWhileItsCallerRedraws'

reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
suppressions="$root/scripts/tsan-suppressions.txt"
export TSAN_OPTIONS="log_path=$reports/report second_deadlock_stack=1 suppressions=$suppressions"

status=0
(cd "$build" && ctest --output-on-failure --timeout 600 -E "$idle_checks" "$@") || status=$?

shopt -s nullglob
found=("$reports"/report.*)
if [ ${#found[@]} -gt 0 ]; then
	echo "tsan-tests: ThreadSanitizer reported in ${#found[@]} processes:" >&2
	cat "${found[@]}" >&2
	status=1
fi
exit "$status"
