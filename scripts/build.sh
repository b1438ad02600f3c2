#!/usr/bin/env bash
# Configures and builds one tree:
#
#   scripts/build.sh run       build/, the programs only when it is new (no
#                              tests or benchmarks); shows the build's progress
#   scripts/build.sh release   build/ with the tests and benchmarks (the default)
#   scripts/build.sh asan      build-asan/, the address sanitizer and fuzzer
#                              build (clang)
#   scripts/build.sh tsan      build-tsan/, the thread sanitizer build (clang)
#
# The last three are the test trees: warnings are errors there
# (DESKNOTE_WERROR), and a tree configured without that gets it.
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
kind="${1:-release}"

configured() { [ -f "$1/build.ninja" ]; }
strict() { grep -q '^DESKNOTE_WERROR:BOOL=ON' "$1/CMakeCache.txt"; }
quiet=true
case "$kind" in
	run)
		dir="$root/build"
		configured "$dir" || cmake -S "$root" -B "$dir" -G Ninja \
			-DDESKNOTE_TESTS=OFF -DDESKNOTE_BENCH=OFF >/dev/null
		quiet=false
		;;
	release)
		dir="$root/build"
		# A tree that ./run made without the tests gets them now.
		if ! configured "$dir" || ! strict "$dir" \
			|| grep -q '^DESKNOTE_TESTS:BOOL=OFF' "$dir/CMakeCache.txt"; then
			cmake -S "$root" -B "$dir" -G Ninja -DDESKNOTE_TESTS=ON -DDESKNOTE_BENCH=ON \
				-DDESKNOTE_WERROR=ON >/dev/null
		fi
		;;
	asan)
		dir="$root/build-asan"
		{ configured "$dir" && strict "$dir"; } || CC=clang CXX=clang++ cmake -S "$root" -B "$dir" \
			-G Ninja -DCMAKE_BUILD_TYPE=Debug -DDESKNOTE_SANITIZE=ON -DDESKNOTE_FUZZ=ON \
			-DDESKNOTE_WERROR=ON >/dev/null
		;;
	tsan)
		dir="$root/build-tsan"
		{ configured "$dir" && strict "$dir"; } || CC=clang CXX=clang++ cmake -S "$root" -B "$dir" \
			-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDESKNOTE_TSAN=ON \
			-DDESKNOTE_WERROR=ON >/dev/null
		;;
	*)
		echo "usage: $0 [run|release|asan|tsan]" >&2
		exit 2
		;;
esac
if $quiet; then
	ninja -C "$dir" >/dev/null || ninja -C "$dir"
else
	# ninja shows one line of progress on a terminal, every step elsewhere.
	ninja -C "$dir"
fi
