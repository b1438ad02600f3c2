#!/usr/bin/env bash
# Configures and builds one tree: build/ (the default), build-asan/ (the
# address sanitizer and fuzzer build, with clang) or build-tsan/ (the thread
# sanitizer build, with clang).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"

case "$kind" in
	release)
		dir="$root/build"
		[ -f "$dir/build.ninja" ] || cmake -S "$root" -B "$dir" -G Ninja >/dev/null
		;;
	asan)
		dir="$root/build-asan"
		[ -f "$dir/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja \
			-DCMAKE_BUILD_TYPE=Debug -DDESKNOTE_SANITIZE=ON -DDESKNOTE_FUZZ=ON >/dev/null
		;;
	tsan)
		dir="$root/build-tsan"
		[ -f "$dir/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja \
			-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDESKNOTE_TSAN=ON >/dev/null
		;;
	*)
		echo "usage: $0 [release|asan|tsan]" >&2
		exit 2
		;;
esac
ninja -C "$dir" >/dev/null || ninja -C "$dir"
