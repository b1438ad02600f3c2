#!/usr/bin/env bash
# Installs the Debian packages that desknote needs:
#
#   scripts/setup.sh run    building and running it (./run)
#   scripts/setup.sh        that and the test toolchain (./run-tests)
#
# Installs only what is missing; as root it runs apt-get itself, otherwise it
# prints the command to run with sudo and fails.
set -euo pipefail
purpose="${1:-test}"

packages=(
	build-essential cmake ninja-build pkg-config
	libpixman-1-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev
	libpng-dev libjpeg-dev
	libsdl2-dev
	libsystemd-dev
	# The wayland backend.
	libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
	# The x11 backend: xcb with its extensions, the EWMH and ICCCM helpers,
	# xkbcommon for the X keyboard.
	libxcb-shm0-dev libxcb-shape0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-xkb-dev
	libxcb-ewmh-dev libxcb-icccm4-dev libxkbcommon-x11-dev
	# The manual pages are made from the programs' --help.
	help2man
	# Text for everyone: DejaVu, fallbacks for CJK (Droid Sans Fallback),
	# Korean (Lexi Gulim), Devanagari, Thai and more (FreeFont), and colour
	# emoji.
	fonts-dejavu-core fonts-droid-fallback fonts-lexi-gulim fonts-freefont-ttf
	fonts-noto-color-emoji
)
test_packages=(
	clang libclang-rt-14-dev
	# scripts/format.sh: the sources' layout (.clang-format is for version 14).
	clang-format-14
	libgtest-dev libgmock-dev libbenchmark-dev
	# Xlib: the display server's SDL test reads the X window back with XGetImage.
	libx11-dev
	xvfb xauth
	# The clipboard test puts text on the X clipboard and reads it back.
	xclip
	dbus
	attr
	# The tests that run the wayland backend on a real compositor: sway
	# (headless), swaybg for its background, grim for screenshots, wtype
	# for keys.
	sway swaybg grim wtype
	# The tests of the x11 backend on a real X11 desktop: Openbox on Xvfb,
	# with and without a compositor, hsetroot for the root pixmap, xdotool
	# for input, xrandr to take an output away.
	openbox xdotool hsetroot picom xcompmgr x11-xserver-utils
	# The install test renders the manual pages, checks the user units and
	# validates the desktop entries.
	man-db systemd desktop-file-utils
)
case "$purpose" in
	run) ;;
	test) packages+=("${test_packages[@]}") ;;
	*) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
		missing+=("$package")
	fi
done

if [ ${#missing[@]} -eq 0 ]; then
	exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
	echo "setup: not root; run this first:" >&2
	echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
	exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
