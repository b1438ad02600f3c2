#!/usr/bin/env bash
# Formats the tree's C and C++ sources with clang-format 14 and .clang-format:
#
#   scripts/format.sh               rewrites every file that differs
#   scripts/format.sh --check       changes nothing; lists the files that
#                                   differ and exits 1 when there are any
#   scripts/format.sh [--check] PATH...
#                                   only the sources under those paths
#
# The sources are the *.c, *.cpp and *.h files that git tracks. Other versions
# of clang-format lay some lines out differently, so the script insists on 14
# (CLANG_FORMAT names another binary of that version).
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
cd "$root"

check=false
if [ "${1:-}" = "--check" ]; then
	check=true
	shift
fi
case "${1:-}" in
	-*) echo "usage: $0 [--check] [PATH...]" >&2; exit 2 ;;
esac

tool="${CLANG_FORMAT:-}"
if [ -z "$tool" ]; then
	for candidate in clang-format-14 clang-format; do
		if command -v "$candidate" >/dev/null; then
			tool="$candidate"
			break
		fi
	done
fi
if [ -z "$tool" ] || ! "$tool" --version | grep -q 'version 14\.'; then
	echo "format: needs clang-format 14 (apt-get install clang-format-14)" >&2
	exit 2
fi

mapfile -t files < <(git ls-files -- "${@:-.}" | grep -E '\.(c|cpp|h)$' || true)
if [ ${#files[@]} -eq 0 ]; then
	exit 0
fi

if ! $check; then
	printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$tool" -i --style=file
	exit 0
fi

# Each file is compared with its formatted text; the names are short lines, so
# parallel jobs do not mix them.
differ="$(printf '%s\0' "${files[@]}" \
	| xargs -0 -n 1 -P "$(nproc)" sh -c \
		'"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$tool" \
	| sort)"
if [ -n "$differ" ]; then
	echo "$differ"
	echo "format: $(echo "$differ" | wc -l) files differ from .clang-format; scripts/format.sh rewrites them" >&2
	exit 1
fi
