#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default: build). Extra arguments go to cmake.
# CI=true makes warnings errors. FYNDLE_SANITIZE=1 builds with address+undefined sanitizers,
# FYNDLE_SANITIZE_THREAD=1 with the thread sanitizer.
# FYNDLE_JOBS caps the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
args=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
if [ "${CI:-}" = "true" ]; then args+=(-DFYNDLE_WARNINGS_AS_ERRORS=ON); fi
if [ "${FYNDLE_SANITIZE:-0}" = "1" ]; then args+=(-DFYNDLE_SANITIZE=ON -DFYNDLE_BUILD_BENCHMARKS=OFF); fi
if [ "${FYNDLE_SANITIZE_THREAD:-0}" = "1" ]; then args+=(-DFYNDLE_SANITIZE_THREAD=ON -DFYNDLE_BUILD_BENCHMARKS=OFF); fi
cmake -S "$root" -B "$build" -G Ninja "${args[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "${FYNDLE_JOBS:-$(nproc)}"
