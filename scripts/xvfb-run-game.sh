#!/usr/bin/env bash
# Runs a command (usually the windowed game) under a virtual X server, so the real window path
# (X11 + GL ES through Mesa) is exercised on machines without a display.
#   scripts/xvfb-run-game.sh build/apps/stackrunner/stackrunner --frames 120
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run-game: xvfb-run not found (install xvfb and xauth: scripts/install-deps)" >&2
  exit 127
fi
# Pin llvmpipe's vector width as the golden-image tests do, and never let a real display leak in.
export LP_NATIVE_VECTOR_WIDTH="${LP_NATIVE_VECTOR_WIDTH:-128}"
unset WAYLAND_DISPLAY
# No sound card on CI: SDL_mixer gets a dummy device instead of failing.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
