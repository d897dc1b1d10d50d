# Sourced by ./test and ./run: makes sure the Debian packages named are installed.
# As root it installs what is missing with apt-get; otherwise it prints the line to
# run and stops.

orvanta_require_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the project and running its tests needs, on any of its paths. The window
# tests run on Qt's offscreen platform (in libqt6gui6); fonts-liberation serves the
# windows' Arial; orvanta-sum's tests need python3 (their driver), coreutils (the tools
# they compare with) and util-linux (setpriv). OpenSSL, Crypto++ and libb2 (the one
# whose BLAKE2b takes b2sum's other lengths) are the other libraries the benchmark and
# the differential tests compare the engines with; the programs never link them. The
# window reads the X clipboard with libxcb (libxcb1-dev). gpgv checks the OpenPGP
# signature of a checksum list, for the program and its tests.
ORVANTA_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev
    qt6-base-dev qt6-qpa-plugins fonts-liberation python3 coreutils util-linux
    libssl-dev libcrypto++-dev libb2-dev libxcb1-dev gpgv)

# What the tests of the desktop side need besides. The accessibility test drives the real
# window on a virtual X display (xvfb, xauth) under a window manager (metacity) with
# real key presses (xdotool), through the accessibility bus (dbus-daemon for
# dbus-run-session, at-spi2-core for the bus launcher, python3-pyatspi and its
# introspection data); a FUSE mount (bindfs) whose daemon the test stops shows that a
# file system that no longer answers does not freeze the window. The desktop entry and
# the software-centre description are judged by their own validators; the Debian package is made by CPack (dpkg-dev for
# dpkg-shlibdeps, fakeroot, file) and judged by lintian.
ORVANTA_DESKTOP_TEST_PACKAGES=(xvfb xauth metacity xdotool dbus-daemon at-spi2-core bindfs fuse
    python3-pyatspi gir1.2-atspi-2.0 desktop-file-utils appstream dpkg-dev fakeroot file gzip
    lintian)

# What starting the window needs besides: a virtual X display for machines without one.
ORVANTA_RUN_PACKAGES=(xvfb xauth)

# What scripts/screenshot.sh needs besides: a window manager for the title bars, and
# tools to find, drive and capture the windows.
ORVANTA_SCREENSHOT_PACKAGES=(xvfb xauth metacity xdotool imagemagick gnupg gpgv)

# What orvanta-sum's tests need besides: the other tools whose checksum lists it must
# read and that must read its lists (rhash, openssl, sha3sum from libdigest-sha3-perl;
# coreutils brings b2sum; b3sum for BLAKE3; hashdeep for the benchmark's trees), strace, which counts the
# system calls a small file costs, and gnupg (gpg), which makes the keys and signatures
# the tests of signed lists check.
ORVANTA_SUM_TEST_PACKAGES=(rhash hashdeep openssl libdigest-sha3-perl b3sum strace gnupg)

# What the arm64 build and its tests need besides: Debian's cross compiler (with the
# target's C and C++ libraries), user-mode QEMU to run what it builds, and GoogleTest's
# sources, compiled for the target inside the build.
ORVANTA_ARM64_TEST_PACKAGES=(g++-aarch64-linux-gnu qemu-user-static googletest)
