#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first a plain build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest in a build folder and keeps its count of tests for the closing line.
run_tests() {
    ctest --test-dir "$1" --output-on-failure -j "$jobs" | tee -a "$summary"
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIVELNIK_TESTS=ON -DTRIVELNIK_BENCH=ON
cmake --build build -j "$jobs"
run_tests build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRIVELNIK_SANITIZE=ON -DTRIVELNIK_TESTS=ON -DTRIVELNIK_BENCH=OFF
cmake --build build-asan -j "$jobs"
run_tests build-asan

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DTRIVELNIK_FUZZ=ON -DTRIVELNIK_TESTS=OFF -DTRIVELNIK_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target fuzzers
scripts/fuzz.sh 60

total=$(awk '/tests passed, 0 tests failed out of/ { n += $NF } END { print n + 0 }' "$summary")
echo "tests: $total passed, 0 failed"
