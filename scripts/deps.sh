#!/bin/sh
# Installs what building the two programs needs, and the further packages named as arguments (what
# testing, packaging or fuzzing needs: the Makefile names GoogleTest and libvterm only for the suite,
# the benchmarks and the pictures). As root it runs apt-get for whatever is missing; otherwise it
# names the packages to install and fails.
set -eu
need="cmake make g++ libcups2-dev libncurses-dev"
for extra in "$@"; do need="$need $extra"; done
missing=""
for pkg in $need; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "Please install these packages first:$missing" >&2
  echo "  sudo apt-get install$missing" >&2
  exit 1
fi
