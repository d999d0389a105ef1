#!/usr/bin/env bash
# Sets up a Debian 12 machine for Kestrel, builds it, then starts the program (run)
# or runs the whole test suite offscreen (test).
#   scripts/setup.sh run    install, build, start the GUI
#   scripts/setup.sh test   install, build, run every test and a short fuzz smoke
set -euo pipefail
mode="${1:-run}"
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$here/build}"

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6svg6 qt6-serialport-dev
  qt6-translations-l10n fonts-noto-cjk sqlite3 libxlsxwriter-dev libkainjow-mustache-dev libbenchmark-dev
  python3 python3-ezdxf python3-openpyxl poppler-utils xvfb xauth imagemagick
)
# The test run also builds the fuzz targets with clang and runs each a few seconds, and
# the CI builds the Debian package and checks it (scripts/package.sh).
[ "$mode" = test ] && packages+=(clang-14 libclang-rt-14-dev dpkg-dev file lintian appstream desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KESTREL_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j "$(nproc)"

case "$mode" in
  run)
    exec "$build/bin/kestrel" "${@:2}"
    ;;
  test)
    (cd "$build" && ctest --output-on-failure -j "$(nproc)" "${@:2}")
    # A short fuzz smoke so that a parser regression shows here too.
    exec "$here/scripts/fuzz.sh" all "${KESTREL_FUZZ_SMOKE_SECONDS:-3}"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
