#!/usr/bin/env bash
# The installed copy stands on its own: installs the build tree with DESTDIR
# into a temporary prefix, checks what went where, then hides the build and
# source trees (a private mount namespace with empty file systems over
# them), starts the installed session headless in a private HOME, builds a
# small program for the platform against the installed headers with
# pkg-config, places a note with it and lists it with the installed
# desknote, from another directory. The session is started as the menu
# starts the creator, with no session running. Also: the manual pages
# render and the programs tell their release, and the desktop entries are
# valid.
#
#   install_test.sh BUILD_DIR SOURCE_DIR CXX [EXTRA_CXXFLAGS]
#
# Exits 77 (skipped) where no mount namespace can be made.
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
cxx="$3"
extra="${4:-}"

work="$(mktemp -d /tmp/desknote-install-XXXXXX)"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

if ! unshare --mount true 2>/dev/null; then
	echo "install test: no mount namespace here (needs root or user namespaces); skipped"
	exit 77
fi

stage="$work/stage"
prefix="$stage/opt/desknote"
DESTDIR="$stage" cmake --install "$build" --prefix /opt/desknote >"$work/install.log" \
	|| { cat "$work/install.log"; fail "cmake --install failed"; }

# What went where.
for file in bin/desknote bin/deskctl bin/display_server bin/desktop_host \
		lib/libbe.so lib/libbe_interface.so lib/libdesknote-addon.so \
		include/desknote/Message.h include/desknote/View.h \
		lib/pkgconfig/desknote-be.pc lib/pkgconfig/desknote-interface.pc; do
	[ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ ! -e "$prefix/include/desknote/UserFile.h" ] || fail "a private header is installed"
for library in be be_interface; do
	soname="$(readelf -d "$prefix/lib/lib$library.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
	[[ "$soname" =~ ^lib$library\.so\.[0-9]+$ ]] || fail "lib$library.so has SONAME '$soname'"
	[ -e "$prefix/lib/$soname" ] || fail "$soname is not installed"
done
for file in "$prefix"/bin/* "$prefix"/lib/*.so; do
	runpath="$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')"
	[ "$runpath" = '$ORIGIN/../lib' ] || fail "$file has run path '$runpath'"
done
# A manual page for each program, which man renders without a warning,
# made from the program's --help (its usage line and every option it
# names), and --version on each but desknote, whose command line is fixed.
command -v man >/dev/null || fail "man is missing (scripts/setup.sh installs man-db)"
for program in desknote deskctl display_server desktop_host; do
	page="$prefix/share/man/man1/$program.1"
	[ -f "$page" ] || fail "no manual page for $program"
	rendered="$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err")" \
		|| fail "man -l $program.1 failed: $(cat "$work/man.err")"
	[ ! -s "$work/man.err" ] || fail "man -l $program.1 warns: $(cat "$work/man.err")"
	grep -q "^NAME" <<<"$rendered" || fail "$program.1 has no NAME"
	grep -q "^SYNOPSIS" <<<"$rendered" || fail "$program.1 has no SYNOPSIS"
	grep -q "$program - " <<<"$rendered" || fail "$program.1 does not name $program"
	help="$("$prefix/bin/$program" --help)"
	flat="$(tr -s ' \n' '  ' <<<"$rendered" | sed 's/\xe2\x80\x90 //g')"
	usage="$(sed -n 's/^Usage: //p' <<<"$help" | head -1)"
	[ -n "$usage" ] || fail "$program --help has no usage line"
	grep -qF -- "$usage" <<<"$flat" || fail "$program.1 lacks the usage line '$usage'"
	for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
		grep -qF -- "$option" <<<"$flat" || fail "$program.1 lacks the option $option"
	done
	[ "$program" = desknote ] && continue
	version="$("$prefix/bin/$program" --version)"
	[[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] \
		|| fail "$program --version says '$version'"
done
cp "$source/tests/install/PlatformNote.cpp" "$work/"
# Two small programs in the platform's usual style (a message printer, quit
# by signature), built as they are against the installed kits.
cp "$source/tests/platform/MessagePrinter.cpp" "$source/tests/platform/Quit.cpp" "$work/"

# The rest runs with the build and source trees hidden, and the staged tree
# at /opt/desknote.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
work="$1" prefix="$2" build="$3" source="$4" cxx="$5" extra="$6"
fail() { echo "install test: $*" >&2; exit 1; }
children=()
stop_children() {
	for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
	wait
	# The session's servers are no one's children.
	"$prefix/bin/deskctl" session stop >/dev/null 2>&1 || true
}
trap stop_children EXIT
cd "$work"
# Where the thread sanitizer tree collects its reports (in the build tree)
# stays reachable, so that no report of an installed program is lost.
reports=""
if [[ "${TSAN_OPTIONS:-}" =~ log_path=([^ :]+) ]]; then
	reports="$(dirname "${BASH_REMATCH[1]}")"
	[[ "$reports" == "$build"/* && -d "$reports" ]] || reports=""
fi
if [ -n "$reports" ]; then
	mkdir reports
	mount --bind "$reports" reports
fi
# Its suppressions lie in the source tree: a copy stays readable (a
# sanitizer that cannot read them ends the program).
if [[ "${TSAN_OPTIONS:-}" =~ suppressions=([^ :]+) ]]; then
	cp "${BASH_REMATCH[1]}" tsan-suppressions.txt
	TSAN_OPTIONS="${TSAN_OPTIONS/suppressions=${BASH_REMATCH[1]}/suppressions=$work/tsan-suppressions.txt}"
	export TSAN_OPTIONS
fi
mount -t tmpfs -o size=1m,mode=0755 hidden "$build"
[ "$source" = "$build" ] || mount -t tmpfs -o size=1m,mode=0755 hidden "$source"
[ ! -e "$build/bin" ] || fail "the build tree is still visible"
if [ -n "$reports" ]; then
	mkdir -p "$reports"
	mount --bind reports "$reports"
fi
# The staged tree at the prefix it was installed for, as a package puts it.
mount -t tmpfs -o size=1m,mode=0755 opt /opt
mkdir /opt/desknote
mount --bind "$prefix" /opt/desknote
prefix=/opt/desknote

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" DESKNOTE_RUNTIME_DIR="$work/run"
unset DESKNOTE_DISPLAY DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$DESKNOTE_RUNTIME_DIR"
chmod 700 "$DESKNOTE_RUNTIME_DIR"

# Bounded waits for what a user would see.
wait_for() {
	local what="$1"; shift
	for _ in $(seq 1 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
	fail "$what did not happen within 30 s"
}

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
pkg-config --exists desknote-be desknote-interface || fail "pkg-config does not find the kits"
# shellcheck disable=SC2046,SC2086
"$cxx" $extra -o platform_note PlatformNote.cpp $(pkg-config --cflags --libs desknote-interface) \
	-Wl,-rpath,"$(pkg-config --variable=libdir desknote-interface)" \
	|| fail "a program for the platform does not build against the installed kits"
for program in MessagePrinter Quit; do
	# shellcheck disable=SC2046,SC2086
	"$cxx" $extra -o "$program" "$program.cpp" $(pkg-config --cflags --libs desknote-be) \
		-Wl,-rpath,"$(pkg-config --variable=libdir desknote-be)" \
		|| fail "$program.cpp, written for the platform, does not build against the installed kits"
done

# The user's session as `deskctl session install` writes it: units that
# systemd accepts (no user manager runs here: systemd-analyze checks them,
# their programs and their manual pages), and an autostart entry.
unset XDG_RUNTIME_DIR
"$prefix/bin/deskctl" session install >install.out || fail "deskctl session install failed"
units="$XDG_CONFIG_HOME/systemd/user"
grep -qx "ExecStart=$prefix/bin/display_server --backend auto" "$units/desknote-display.service" \
	|| fail "the display unit does not run the installed server"
grep -qx "Exec=$prefix/bin/deskctl session start" "$XDG_CONFIG_HOME/autostart/desknote-session.desktop" \
	|| fail "the autostart entry does not start the installed session"
mkdir -m 700 "$work/xdg"
for folder in "$units" "$prefix/lib/systemd/user"; do
	XDG_RUNTIME_DIR="$work/xdg" MANPATH="$prefix/share/man" systemd-analyze --user verify \
		"$folder/desknote-display.service" "$folder/desknote-desktop.service" >verify.out 2>&1 \
		|| fail "systemd-analyze verify refuses the units in $folder: $(cat verify.out)"
	[ ! -s verify.out ] || fail "systemd-analyze verify warns about $folder: $(cat verify.out)"
done
[ -f "$prefix/share/icons/hicolor/32x32/apps/desknote.png" ] || fail "no icon is installed"
# The desktop entries as desktop environments read them.
entries=("$prefix/share/applications/desknote.desktop"
	"$prefix/etc/xdg/autostart/desknote-session.desktop"
	"$XDG_CONFIG_HOME/autostart/desknote-session.desktop")
command -v desktop-file-validate >/dev/null \
	|| fail "desktop-file-validate is missing (scripts/setup.sh installs desktop-file-utils)"
for entry in "${entries[@]}"; do
	desktop-file-validate "$entry" >validate.out 2>&1 \
		|| fail "desktop-file-validate refuses $entry: $(cat validate.out)"
	[ ! -s validate.out ] || fail "desktop-file-validate warns about $entry: $(cat validate.out)"
done
# What a menu and a session manager run: the Exec line, which takes no
# field codes.
exec_line() { sed -n 's/^Exec=//p' "$1"; }
launch="$(exec_line "$prefix/share/applications/desknote.desktop")"
[ "$launch" = "$prefix/bin/deskctl session creator" ] \
	|| fail "the desktop entry runs '$launch', not the installed creator's launcher"
autostart="$(exec_line "$prefix/etc/xdg/autostart/desknote-session.desktop")"
[ "$autostart" = "$prefix/bin/deskctl session start" ] \
	|| fail "the installed autostart entry runs '$autostart'"

# The creator launched from the menu while no session runs: the session
# starts (where no user manager runs, supervised by deskctl: each program
# is waited for until it says it is ready), then the creator shows. Run
# once, it records the note's code in the application database, where
# the Desktop finds it.
"$prefix/bin/deskctl" screen >/dev/null 2>&1 && fail "a session runs before the test starts one"
# shellcheck disable=SC2086
$launch >creator.out 2>creator.err &
children+=("$!")
shown() { "$prefix/bin/deskctl" windows | grep -q "$(printf '\t')$1\$"; }
wait_for "the creator's window" shown desknote
wait_for "the Desktop" shown Desktop
desktop="$("$prefix/bin/deskctl" windows | grep "$(printf '\t')Desktop\$")"
# The autostart entry's command, while the session runs, leaves it alone.
# shellcheck disable=SC2086
$autostart >session.out 2>session.err || fail "$autostart failed: $(cat session.err)"
[ "$("$prefix/bin/deskctl" windows | grep "$(printf '\t')Desktop\$")" = "$desktop" ] \
	|| fail "the autostart entry's command started another Desktop"
./platform_note "from the installed copy" 200 150 || fail "the note was not placed"

cd /
listing="$("$prefix/bin/desknote" --list)"
expected="1: from the installed copy
There are 1 desknote replicants out of 1 replicants."
[ "$listing" = "$expected" ] || fail "desknote --list says: $listing"
cd "$work"

# The application database names the installed programs, never the build.
records="$(cat "$XDG_DATA_HOME"/desknote/apps/* | tr -c '[:print:]' '\n')"
grep -q "$prefix/bin/desktop_host" <<<"$records" || fail "the database lacks the installed host"
grep -q "$prefix/lib/libdesknote-addon.so" <<<"$records" \
	|| fail "the database lacks the installed add-on"
if grep -q "$build" <<<"$records"; then fail "the database records a build path"; fi
"$prefix/bin/deskctl" session stop || fail "deskctl session stop failed"
"$prefix/bin/deskctl" screen >/dev/null 2>&1 && fail "the display server still runs"
grep -q "from the installed copy" "$XDG_CONFIG_HOME/desknote/Desktop_shelf" \
	|| fail "the Desktop did not save the note"
echo "installed session: note placed, listed and saved"
INSIDE
unshare --mount --propagation private bash "$work/inside.sh" "$work" "$prefix" "$build" \
	"$source" "$cxx" "$extra"
