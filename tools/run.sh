#!/usr/bin/env bash
# Installs what is missing, builds the browser and runs it on the bundled example world.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# Configured once: the build runs CMake again by itself when a CMakeLists.txt
# changes, and a build with nothing changed does nothing.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQE_TESTS=OFF -DQE_BENCH=OFF >/dev/null
fi
cmake --build build -j "$(nproc)"
# Without arguments: the bundled example world. With a display, in a window
# until it is closed; without one, headless for one second. Either way the
# view's last picture goes to hello.bmp.
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ]; then
    echo "run.sh: showing examples/hello.wrl in a window on $DISPLAY; close it (or press Ctrl+C) to end"
    set -- --snapshot hello.bmp examples/hello.wrl
  else
    echo "run.sh: no display (DISPLAY is not set): running headless for one second; the picture goes to hello.bmp"
    set -- --headless --ticks 50 --snapshot hello.bmp examples/hello.wrl
  fi
fi
exec build/bin/vrhost "$@"
