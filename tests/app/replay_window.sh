#!/usr/bin/env bash
# Plays the windowed game under Xvfb as a person would, through X input (xdotool): a tap to start,
# a held arrow key, Esc, the pause overlay's Mute and Resume buttons, a mouse drag, Esc again and
# the overlay's Quit button, recording it with --record. Then replays it headless and checks
# that the run ends the same.
set -euo pipefail
game=$1
xvfb=$2
command -v xdotool >/dev/null || { echo "xdotool not found (scripts/install-deps)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
game=$1; dir=$2
"$game" --data-dir "$dir/data" --size 540x960 --record "$dir/run.jsonl" --report "$dir/window.json" --frames 5000 &
pid=$!
wid=$(timeout 60 xdotool search --sync --name StackRunner | head -n 1)
# Each step waits for a few frames to pass (the replay is written a frame at a time), so a slow
# machine or a sanitizer build does not get two steps in one frame.
lines() { if [ -f "$dir/run.jsonl" ]; then wc -l < "$dir/run.jsonl"; else echo 0; fi; }
settle() {
  local n
  n=$(lines)
  for _ in $(seq 1 600); do
    [ "$(lines)" -ge $((n + 3)) ] && return 0
    sleep 0.1
  done
  echo "the game stopped drawing frames" >&2
  return 1
}
sleep 1
settle
xdotool windowfocus --sync "$wid" 2>/dev/null || true
# Window points; the overlay's buttons sit at the middle, from the top: Resume, Mute,
# Fullscreen, Quit.
xdotool mousemove --window "$wid" 270 700 click 1; settle
xdotool keydown Right; settle; sleep 0.3; xdotool keyup Right; settle
xdotool key Escape; settle
xdotool mousemove --window "$wid" 270 505 click 1; settle
xdotool mousemove --window "$wid" 270 430 click 1; settle
xdotool mousemove --window "$wid" 200 700 mousedown 1; settle
xdotool mousemove --window "$wid" 300 700; settle
xdotool mousemove --window "$wid" 350 700 mouseup 1; settle
xdotool key Escape; settle
xdotool mousemove --window "$wid" 270 655 click 1
wait "$pid"
DRIVE
chmod +x "$dir/drive.sh"
"$xvfb" "$dir/drive.sh" "$game" "$dir"
"$game" --replay "$dir/run.jsonl" --report "$dir/replay.json"
python3 - "$dir" <<'CHECK'
import json, sys
d = sys.argv[1]
lines = open(d + "/run.jsonl").read().splitlines()
events = [e for l in lines[1:-1] for e in json.loads(l).get("in", [])]
kinds = {e[0] for e in events}
for want in ("down", "up", "move", "keydown", "menu"):
    assert want in kinds, f"the recording has no '{want}' event: {sorted(kinds)}"
window, replay = (json.load(open(f"{d}/{n}.json")) for n in ("window", "replay"))
assert window["frames"] < 5000, "the overlay's Quit button did not end the run"
# Wall time, allocations, drawing, the app-services worker's timing and the window's own state
# (size, fullscreen, mute, kept for the next launch) are the machine's, not the run's.
for r in (window, replay):
    for k in ("frame_ms", "allocs_per_frame", "start", "draw_calls", "triangles", "app_services_initialized", "window"):
        r.pop(k, None)
if window != replay:
    diff = {k: (window.get(k), replay.get(k)) for k in window.keys() | replay.keys() if window.get(k) != replay.get(k)}
    sys.exit(f"the replay ended otherwise: {diff}")
print(f"{window['frames']} frames, {len(events)} events: the replay ends the same")
CHECK
