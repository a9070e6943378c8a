#!/usr/bin/env bash
# Starts the windowed game under Xvfb on the shipped content, runs 120 frames and checks that it
# drew them and quit cleanly.
set -euo pipefail
game=$1
xvfb=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$xvfb" "$game" --frames 120 --dt 0.0166667 --data-dir "$dir/data" --report "$dir/report.json"
python3 - "$dir/report.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
assert r["frames"] == 120, r
assert r.get("draw_calls", 0) > 0, "the last frame drew nothing: %r" % r
assert r.get("triangles", 0) > 0, r
print("120 frames, %d draw calls, %d triangles in the last" % (r["draw_calls"], r["triangles"]))
PY
