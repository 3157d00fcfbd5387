#!/usr/bin/env bash
# The Debian and Ubuntu packages this project builds and tests with.
#
#   scripts/install-deps.sh         all of them (make test, CI)
#   scripts/install-deps.sh build   only what building the programs needs (make demo)
#   scripts/install-deps.sh web     what the web page and its browser tests need
#                                   (make web, make web-test; CI)
#
# Only the missing ones are installed, so a run where everything is there
# asks apt nothing and takes a moment. As root on Debian or Ubuntu the
# missing packages are installed with apt-get; otherwise the script prints
# the one command that installs them and fails.
set -euo pipefail

build_packages=(
  cmake g++ make
  libtomlplusplus-dev nlohmann-json3-dev   # zorviCorrector: cases files (TOML), results.json; zorvi --state (JSON)
  libedit-dev                 # line editing and history in zorviDepurador
)
all_packages=(
  "${build_packages[@]}"
  libgtest-dev                # the unit and end-to-end tests
  clang libclang-rt-dev       # the libFuzzer targets (tests/fuzz)
  groff                       # the test that the manual pages format cleanly
  tmux                        # the test of zorviDepurador in a real terminal
  zip unzip                   # zorviCorrector package gradescope makes a zip; its test unpacks it
  file                        # CI checks that make static links statically
  neovim                      # the test of zorviLSP with a real editor (tests/lsp/neovim)
)
# The page's cores built to WebAssembly (emscripten, whose optimiser runs
# on node with Debian's acorn), and the headless browser of its tests.
web_packages=(emscripten node-acorn nodejs chromium)

case "${1:-all}" in
  all) wanted=("${all_packages[@]}") ;;
  build) wanted=("${build_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  *) echo "usage: $0 [all|build|web]" >&2; exit 2 ;;
esac

debian_like=false
if [ -r /etc/os-release ] && command -v dpkg-query >/dev/null && command -v apt-get >/dev/null; then
  # shellcheck disable=SC1091
  os_ids=$(. /etc/os-release && echo " ${ID:-} ${ID_LIKE:-} ")
  case "$os_ids" in *" debian "* | *" ubuntu "*) debian_like=true ;; esac
fi
if ! $debian_like; then
  echo "install-deps: not Debian or Ubuntu; make sure the equivalents of these Debian packages are installed:" >&2
  echo "  ${wanted[*]}" >&2
  exit 0
fi

# One query for all of them; a package apt has never heard of is missing.
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
