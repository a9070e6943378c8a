#!/usr/bin/env bash
# Starts the windowed game under Xvfb on the shipped content, runs 120 frames and checks that it
# drew them and quit cleanly.
set -euo pipefail
game=$1
xvfb=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$xvfb" "$game" --frames 120 --dt 0.0166667 --data-dir "$dir/data" --report "$dir/report.json"
# The report is JSON written by the game itself; plain shell reads the three figures we need.
report=$(tr -d ' \n' < "$dir/report.json")
field() { echo "$report" | grep -o "\"$1\":[0-9]*" | head -n 1 | cut -d: -f2; }
frames=$(field frames)
draws=$(field draw_calls)
triangles=$(field triangles)
[ "$frames" = "120" ] || { echo "expected 120 frames, got '$frames': $report" >&2; exit 1; }
[ "${draws:-0}" -gt 0 ] || { echo "the last frame drew nothing: $report" >&2; exit 1; }
[ "${triangles:-0}" -gt 0 ] || { echo "no triangles in the last frame: $report" >&2; exit 1; }
echo "120 frames, $draws draw calls, $triangles triangles in the last"
