#!/usr/bin/env bash
# Installs the Debian packages the build needs, by name, and only those that
# are missing; the package lists are refreshed only when something is missing.
# Then checks that every command the build, the demo and the tests run is
# there, and names any that is not.
# Usage: scripts/deps.sh [--browser]   (--browser: also what the movie's browser test needs)
set -euo pipefail
browser=false
[ "${1:-}" = "--browser" ] && browser=true
# (wasi-libc and the wasm32 libc++ and runtime: the settings page's module)
packages=(cmake ninja-build g++ clang lld llvm libclang-rt-14-dev clang-format
          g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          wine64 googletest libgtest-dev libbenchmark-dev zip unzip xxd
          wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32)
# The commands those packages promise, as the scripts and tests call them;
# "a|b" is one command found under either name (Debian's wine64 keeps its
# programs in /usr/lib/wine unless the wine package links them into PATH).
commands=(cmake ctest ninja g++ clang clang++ clang-format
          ld.lld "llvm-objcopy-14|llvm-objcopy"   # the Windows build's linker; its strip of the shipped binaries
          x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix
          x86_64-w64-mingw32-gcc   # windres preprocesses the version resources with it
          x86_64-w64-mingw32-objdump x86_64-w64-mingw32-windres
          "wine64|/usr/lib/wine/wine64|wine" "wineserver|/usr/lib/wine/wineserver64|/usr/lib/wine/wineserver"
          zip xxd base64 awk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if $browser; then
  # Node may come from elsewhere than Debian (with npm inside): ask for commands.
  # The browser test's own chromium may be named by ORRIVANE_CHROMIUM.
  [ -n "${ORRIVANE_CHROMIUM:-}" ] || command -v chromium >/dev/null 2>&1 || missing+=(chromium)
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  commands+=(node npm)
  [ -n "${ORRIVANE_CHROMIUM:-}" ] || commands+=(chromium)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

absent=()
for c in "${commands[@]}"; do
  found=false
  IFS='|' read -ra names <<<"$c"
  for n in "${names[@]}"; do
    if command -v "$n" >/dev/null 2>&1; then found=true; break; fi
  done
  $found || absent+=("${names[0]}")
done
if [ -n "${ORRIVANE_CHROMIUM:-}" ] && [ ! -x "$ORRIVANE_CHROMIUM" ]; then
  absent+=("chromium (ORRIVANE_CHROMIUM=$ORRIVANE_CHROMIUM is not a program)")
fi
if $browser && command -v node >/dev/null 2>&1; then
  # The browser driver pinned in tests/browser/package-lock.json runs on 18 and later.
  major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  [ "$major" -ge 18 ] 2>/dev/null || absent+=("node 18 or newer (found $(node --version 2>/dev/null))")
fi
if [ ${#absent[@]} -gt 0 ]; then
  echo "scripts/deps.sh: still missing after installing: ${absent[*]}" >&2
  exit 1
fi
