# Sourced by scripts/test and scripts/run: installs the Debian packages the build needs.
# It checks first and does nothing when everything is already there.
pindaro_install_deps() {
  local wanted=("$@") missing=() pkg
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq </dev/null || return 1
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null || return 1
}

# clang and its runtime libraries build the fuzz targets (libFuzzer is only recommended by clang).
PINDARO_BUILD_PACKAGES=(cmake make ninja-build ccache g++ libcli11-dev libsqlite3-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-base-private-dev qt6-svg-dev
  qt6-pdf-dev libgl-dev
  clang libclang-rt-dev)

# A real software TNC, the peer of the recorder's tests.
PINDARO_TEST_PACKAGES=(direwolf)

# Building and checking the Debian package: dpkg-shlibdeps finds its dependencies,
# the validators check the desktop entry and the AppStream file, lintian the package.
PINDARO_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian)

# scripts/screenshots: a virtual screen, a window manager for the frames and
# the focus, keys sent to the windows, xwd and xwininfo for the grab and the
# geometry, netpbm to crop it to PNG, python3 for a small KISS TCP server.
PINDARO_SCREENSHOT_PACKAGES=(xvfb openbox xdotool x11-apps x11-utils netpbm python3 fonts-dejavu-core)

# Sourced helper: the generator options for configuring build folder $1. A new
# folder is made for Ninja, which compiles a library's sources while the ones
# it stands on still link; a folder already configured keeps its generator.
pindaro_generator_args() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    echo "-G Ninja"
  fi
}
