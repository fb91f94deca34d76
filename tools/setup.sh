#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only when some are missing. Arguments name
# further packages: tools/test.sh adds clang for the fuzz targets, tools/pacing.sh a virtual
# display, tools/web.sh the browser build's.
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config libsdl2-dev libbullet-dev libglm-dev nlohmann-json3-dev
      libsqlite3-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev fonts-dejavu-core
      libegl-dev libgl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri python3
      "$@")
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
