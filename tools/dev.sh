#!/usr/bin/env bash
# The project's one entry point for a fresh Debian 12 machine:
#   tools/dev.sh start   install what is missing, build, start the desktop program
#   tools/dev.sh test    install what is missing, check names and C++ layout, build, run every test
#   tools/dev.sh bench   install what is missing, build, run the benchmarks
#   tools/dev.sh servidor  install what is missing, build the pages, start the backend on loopback
set -euo pipefail
cd "$(dirname "$0")/.."

PAQUETES=(
  build-essential cmake pkg-config git python3
  libgtk-4-dev libwebkitgtk-6.0-dev libbrotli-dev libgtest-dev
  xvfb xauth dbus dbus-x11 xdotool x11-utils openbox chromium chromium-headless-shell
)

ORDEN="${1:-}"

como_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

instalar() {
  local faltan=()
  command -v node >/dev/null || faltan+=(nodejs npm)
  for p in "${PAQUETES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
  done
  if [ ${#faltan[@]} -gt 0 ]; then
    echo "Instalando: ${faltan[*]}"
    como_root apt-get update -qq
    como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${faltan[@]}"
  fi
  # The storage tests also run on PostgreSQL: they start their own throw-away
  # cluster from the server binaries (the package's own service is not used),
  # and here they may not be skipped.
  if [ "$ORDEN" = test ] || [ "$ORDEN" = bench ]; then
    if ! ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
      echo "Instalando: postgresql"
      como_root apt-get update -qq
      como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq postgresql
    fi
    export OB_PG_OBLIGATORIO=1
    # The README's backup and restore commands run in the tests as written.
    if ! command -v sqlite3 >/dev/null; then
      echo "Instalando: sqlite3"
      como_root apt-get update -qq
      como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sqlite3
    fi
  fi
  # The test command checks the C++ layout with it (tools/formato.sh).
  if [ "$ORDEN" = test ] && ! command -v clang-format >/dev/null; then
    echo "Instalando: clang-format"
    como_root apt-get update -qq
    como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-format
  fi
  # The backend's Fastify and better-sqlite3 need Node.js 20; Debian 12's own
  # package is 18, and with it the build would fail far from the cause.
  if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
    echo "Hace falta Node.js 20 o más (hay $(node --version)): el paquete nodejs de Debian 12 es el 18; instala el 20 y vuelve a empezar." >&2
    exit 1
  fi
  if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --ignore-scripts
  fi
  # The test command compiles it beside the tests (below); the others here.
  if [ "$ORDEN" != test ] && ! sqlite_hecho; then compilar_sqlite; fi
}

# better-sqlite3, the backend's SQLite, is the one package that compiles on
# install: SQLite's single source file, on one core, over a minute of a fresh
# clone's run. Everything else is installed without running scripts.
SQLITE_NODE=node_modules/better-sqlite3/build/Release/better_sqlite3.node
sqlite_hecho() { [ -f "$SQLITE_NODE" ]; }
compilar_sqlite() { npm rebuild better-sqlite3 --no-audit --no-fund; }

# The installation's backend origin, its one setting (OB_NUBE): the backend on
# this machine unless set. The tests use a port of their own, so a backend
# left running on the usual one is never the one the window test talks to.
NUBE=${OB_NUBE:-http://127.0.0.1:8787}
NUBE_PRUEBAS=http://127.0.0.1:18787

# $1: ON to build the test-only executables too (window tests, benchmark).
# $2: the backend origin the pages and the policy name.
construir() {
  OB_NUBE="$2" npm run --silent build
  construir_cpp "$@"
}
construir_cpp() {
  OB_NUBE="$2" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SONDAS="$1" >/dev/null
  cmake --build build -j "$(nproc)"
}

case "${1:-}" in
  start)
    instalar; construir OFF "$NUBE"
    exec build/shell/ostrel-brin
    ;;
  test)
    instalar
    # Names and layout first: a finding stops the run before its long part,
    # with the file and the line.
    bash tools/formato.sh --comprobar
    npm run --silent lint
    # Only ctest needs the executables: they build while the JavaScript tests
    # run (which need app/ alone). Not at a lower priority: on a machine busy
    # with other work that left the build waiting until the tests had ended.
    # The window tests start as soon as the build is done, beside the
    # JavaScript files: they run one at a time and mostly wait on the window.
    # Their output and the build's are shown after the tests' own.
    registro=$(mktemp)
    ventanas=$(mktemp)
    sqlite_registro=$(mktemp)
    marca=$(mktemp -u)
    trap 'rm -f "$registro" "$ventanas" "$sqlite_registro" "$marca"' EXIT
    # better-sqlite3 compiles while the build and the tests run: a process
    # that imports it waits until it is built (tools/sqlite-espera.mjs, in
    # every node process through NODE_OPTIONS), the others go on. $marca says
    # how the build ended.
    sqlite=
    if ! sqlite_hecho; then
      ( if compilar_sqlite >"$sqlite_registro" 2>&1; then r=ok; else r=fallo; fi
        printf '%s' "$r" >"$marca.tmp" && mv "$marca.tmp" "$marca" ) &
      sqlite=$!
      export OB_SQLITE_COMPILANDO="$marca"
      export NODE_OPTIONS="--import=\"$PWD/tools/sqlite-espera.mjs\"${NODE_OPTIONS:+ $NODE_OPTIONS}"
    fi
    OB_NUBE="$NUBE_PRUEBAS" npm run --silent build
    ( construir_cpp ON "$NUBE_PRUEBAS" ) >"$registro" 2>&1 &
    cpp=$!
    node tools/pruebas.mjs &
    js=$!
    # In the background the runner no longer gets the signal that stops
    # this script: it is passed on, and the runner ends what it started.
    trap 'kill -TERM "$js" 2>/dev/null; wait "$js"; exit 143' TERM INT
    cpp_fin=0
    wait "$cpp" || cpp_fin=$?
    ctest_pid=
    if [ "$cpp_fin" -eq 0 ]; then
      ( cd build && xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- ctest --output-on-failure -j 2 ) >"$ventanas" 2>&1 &
      ctest_pid=$!
    fi
    js_fin=0
    wait "$js" || js_fin=$?
    ctest_fin=0
    [ -z "$ctest_pid" ] || wait "$ctest_pid" || ctest_fin=$?
    [ -z "$sqlite" ] || wait "$sqlite"
    cat "$registro" "$ventanas"
    if [ -n "$sqlite" ] && [ "$(cat "$marca" 2>/dev/null)" != ok ]; then
      cat "$sqlite_registro"
      echo 'better-sqlite3 no se ha podido compilar' >&2
      exit 1
    fi
    [ "$js_fin" -eq 0 ] || exit "$js_fin"
    [ "$cpp_fin" -eq 0 ] || exit "$cpp_fin"
    exit "$ctest_fin"
    ;;
  bench)
    instalar; construir ON "$NUBE"
    node bench/run.mjs
    ;;
  servidor)
    instalar
    npm run --silent build
    OB_HOST=127.0.0.1 exec node server/main.js
    ;;
  *)
    echo "uso: tools/dev.sh start|test|bench|servidor" >&2
    exit 2
    ;;
esac
