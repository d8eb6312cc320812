#!/usr/bin/env bash
# Sets up a fresh Debian machine and then runs the app or the tests.
#   tools/dev.sh run        install packages, build, start the app (the production frontend)
#   tools/dev.sh demo       install packages, serve the sample frontend on port 8765 (another
#                           when that one is taken), build the app for it, start it
#   tools/dev.sh test       install packages, build, check formatting and clang-tidy, run
#                           the whole test suite, then a short pass of every fuzz target
#                           on its corpus
#   tools/dev.sh sanitize   the same tests under AddressSanitizer and UBSan
#   tools/dev.sh fuzz [S]   build the fuzz targets and run each for S seconds (default 60),
#                           printing executions and findings per target
#   tools/dev.sh bench      install packages (also tools/bench-packages.txt), build in
#                           release, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."

# Installs what a package list (one Debian package a line, # for comments) names and the
# machine lacks; by default tools/debian-packages.txt, what the build and the tests need.
install_packages() {
    mapfile -t packages < <(grep -v '^#' "${1:-tools/debian-packages.txt}" | grep -v '^$')
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
    cmake --preset "$1"
    cmake --build --preset "$1"
}

# The formatting of every C++ file, and a small clang-tidy set (.clang-tidy) over the
# program's sources; either finding fails the run. Needs the debug build's
# compile_commands.json.
check_style() {
    mapfile -t sources < <(find src tests bench packaging -name '*.cpp' -o -name '*.hpp' | sort)
    clang-format --dry-run --Werror "${sources[@]}"
    run-clang-tidy -quiet -p build/debug "$PWD/src/" >build/debug/clang-tidy.log 2>&1 || {
        grep -E '(warning|error):' build/debug/clang-tidy.log >&2
        echo "clang-tidy found the faults above (whole output: build/debug/clang-tidy.log)" >&2
        return 1
    }
}

# Runs a test preset. No test is run again by ctest; an end-to-end case that failed is
# run once more by tests/e2e/run.py, and the ones that passed only then are named here.
run_tests() {
    local status=0
    ctest --preset "$1" || status=$?
    local reruns="build/$1/e2e-reruns.txt"
    if [ -s "$reruns" ]; then
        echo "end-to-end cases that passed only when run again: $(paste -sd ' ' "$reruns")"
    fi
    return "$status"
}

case "${1:-}" in
run)
    install_packages
    build debug
    exec ./build/debug/src/halvardine-desktop
    ;;
demo)
    install_packages
    # The sample frontend on its usual local port (another when that one is taken), for
    # as long as the app runs.
    coproc DEMO_SERVER { exec python3 demo/serve.py; }
    server_pid=$DEMO_SERVER_PID
    trap 'kill "$server_pid" 2>/dev/null || true' EXIT
    read -r port <&"${DEMO_SERVER[0]}"
    url="http://127.0.0.1:${port}/desktop"
    # The address is compiled in: configured once per port, the build has nothing to do
    # on the next launch (and itself configures again when a CMakeLists.txt changed).
    grep -qxF "HALVARDINE_FRONTEND_URL:STRING=${url}" build/demo/CMakeCache.txt 2>/dev/null ||
        cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVARDINE_FRONTEND_URL="$url"
    cmake --build build/demo --target halvardine-desktop
    echo "sample frontend at ${url}; close the window to end the demo"
    ./build/demo/src/halvardine-desktop
    ;;
test)
    install_packages
    build debug
    check_style
    run_tests debug
    build fuzz
    ctest --preset fuzz
    ;;
sanitize)
    install_packages
    build sanitize
    run_tests sanitize
    ;;
fuzz)
    install_packages
    build fuzz
    nice -n 10 python3 tests/fuzz/run_fuzzers.py --build-dir build/fuzz --seconds "${2:-60}"
    ;;
bench)
    install_packages
    install_packages tools/bench-packages.txt
    build release
    ./build/release/bench/halvardine_bench
    python3 bench/beside_bare.py build/release "${@:2}"
    python3 bench/first_paint.py build/release
    ;;
*)
    echo "usage: tools/dev.sh run|demo|test|sanitize|fuzz [seconds]|bench" >&2
    exit 2
    ;;
esac
