#!/usr/bin/env bash
# Installs what is missing, builds the browser and runs it on the bundled example world.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQE_TESTS=OFF -DQE_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
# Without arguments: the bundled example world, headless, for one second, and
# its picture in hello.bmp.
if [ $# -eq 0 ]; then set -- --headless --ticks 50 --snapshot hello.bmp examples/hello.wrl; fi
exec build/bin/vrhost "$@"
