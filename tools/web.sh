#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html, wasm, packed assets) and the page
# as served into build-web/site/ (web/package.mjs).
#   bash tools/web.sh              build
#   bash tools/web.sh serve [PORT] build, then serve it on http://127.0.0.1:PORT/ (default 8080)
# SDL2, Bullet and SQLite come from Debian's source packages, built with Emscripten once and
# kept in build-web/deps/ (delete that folder to build them again).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
deps=$out/deps
jobs=${GF_JOBS:-$(nproc)}

pkgs=(emscripten chromium tcl dpkg-dev)
# npm may come with a node from outside Debian; Debian's own package only when there is none.
command -v npm >/dev/null || pkgs+=(npm)
bash tools/setup.sh "${pkgs[@]}"
# Debian's emcc needs Debian's node modules (acorn) even when node comes from elsewhere.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

mkdir -p "$deps/src" "$deps/prefix/include" "$deps/prefix/lib"

# The browser test's driver, exactly as locked in tests/web (it never downloads a browser);
# it installs in the background while the libraries build.
npm_dir=$out/npm
npm_pid=
npm_log=$out/npm-install.log
if ! cmp -s tests/web/package-lock.json "$npm_dir/installed.lock"; then
  echo "web: installing puppeteer-core"
  mkdir -p "$npm_dir"
  rm -f "$npm_dir/installed.lock"
  cp tests/web/package.json tests/web/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error &&
   cp package-lock.json installed.lock) >"$npm_log" 2>&1 &
  npm_pid=$!
fi

# Source packages through a private sources list and lists folder: /etc and the system's
# package lists stay untouched.
fetch_sources() {
  local apt="$deps/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  (cd "$deps/src" && apt-get "${opts[@]}" source -qq --download-only libsdl2 bullet sqlite3 zlib)
}

unpack() {  # unpack NAME: the Debian source package NAME, patched, in $deps/src/NAME
  local name=$1
  [ -d "$deps/src/$name" ] && return
  local dsc
  dsc=$(ls "$deps/src/${name}"_*.dsc 2>/dev/null | head -n1 || true)
  if [ -z "$dsc" ]; then
    fetch_sources
    dsc=$(ls "$deps/src/${name}"_*.dsc | head -n1)
  fi
  rm -rf "$deps/src/$name.tmp"
  dpkg-source --no-check -x "$dsc" "$deps/src/$name.tmp" >/dev/null
  mv "$deps/src/$name.tmp" "$deps/src/$name"
}

if [ ! -f "$deps/prefix/lib/libSDL2.a" ]; then
  echo "web: building SDL2"
  unpack libsdl2
  emcmake cmake -C cmake/WebSdl2Checks.cmake -S "$deps/src/libsdl2" -B "$deps/build-sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF >/dev/null
  cmake --build "$deps/build-sdl2" -j "$jobs" >/dev/null
  cmake --install "$deps/build-sdl2" >/dev/null
fi

if [ ! -f "$deps/prefix/lib/libBulletDynamics.a" ]; then
  echo "web: building Bullet"
  unpack bullet
  emcmake cmake -S "$deps/src/bullet" -B "$deps/build-bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >/dev/null
  cmake --build "$deps/build-bullet" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
  # Only the three libraries the game links, and their headers.
  cp "$deps/build-bullet/src/BulletDynamics/libBulletDynamics.a" "$deps/build-bullet/src/BulletCollision/libBulletCollision.a" \
     "$deps/build-bullet/src/LinearMath/libLinearMath.a" "$deps/prefix/lib/"
  mkdir -p "$deps/prefix/include/bullet"
  (cd "$deps/src/bullet/src" && find . -name '*.h' -exec cp --parents {} "$deps/prefix/include/bullet/" \;)
fi

if [ ! -f "$deps/prefix/src/sqlite3.c" ]; then
  echo "web: making the SQLite amalgamation"
  unpack sqlite3
  mkdir -p "$deps/build-sqlite" "$deps/prefix/src"
  (cd "$deps/build-sqlite" && "$deps/src/sqlite3/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c >/dev/null)
  cp "$deps/build-sqlite/sqlite3.c" "$deps/build-sqlite/sqlite3.h" "$deps/prefix/src/"
fi

if [ ! -f "$deps/prefix/src/zlib/inflate.c" ]; then
  echo "web: zlib's sources"
  unpack zlib
  mkdir -p "$deps/prefix/src/zlib"
  cp "$deps/src/zlib"/*.c "$deps/src/zlib"/*.h "$deps/prefix/src/zlib/"
fi

# Header-only libraries come from the Debian packages the desktop build uses; linked in one
# by one so the host's /usr/include never joins the browser's include path.
for h in glm nlohmann stb; do
  ln -sfn "/usr/include/$h" "$deps/prefix/include/$h"
done

# Warnings are errors for g++ (the desktop build); clang here warns of more and only warns.
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGF_WERROR=OFF -DGF_TESTS=OFF -DGF_BENCH=OFF \
  -DGF_WEB_DEPS="$deps/prefix" >/dev/null
cmake --build "$out" -j "$jobs" --target glassfall
# The served page: hashed names, brotli and gzip beside them, the manifest and the service worker.
node web/package.mjs "$out"

# The browser test's driver (installed while the rest builds).
if [ -n "$npm_pid" ] && ! wait "$npm_pid"; then
  cat "$npm_log" >&2
  echo "web: cannot install puppeteer-core (see above)" >&2
  exit 1
fi

if [ "${1:-}" = serve ]; then
  exec node "$root/web/serve.mjs" "$out" "${2:-8080}"
fi
