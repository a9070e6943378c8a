#!/usr/bin/env bash
# The window's kept settings across launches of the real windowed game under Xvfb: a settings
# file is obeyed and kept, --fullscreen holds for one launch only, and a damaged file is set
# aside with a message while the game runs on the defaults.
set -euo pipefail
game=$1
xvfb=$2
# One virtual X server for all the launches.
if [ -z "${SR_SETTINGS_UNDER_XVFB:-}" ]; then SR_SETTINGS_UNDER_XVFB=1 exec "$xvfb" "$0" "$@"; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
data="$dir/data"
mkdir -p "$data"
fail() { echo "desktop settings: $*" >&2; exit 1; }
run() {  # run NAME ARGS...: the report in $dir/NAME.json, stderr in $dir/NAME.err
  local name=$1
  shift
  "$game" --frames 10 --dt 0.0166667 --data-dir "$data" --report "$dir/$name.json" "$@" 2> "$dir/$name.err" \
    || fail "$name: the game exited with $?: $(cat "$dir/$name.err")"
  tr -d ' \n' < "$dir/$name.json" | grep -o '"window":{[^}]*}' > "$dir/$name.window" || fail "$name: no window in the report"
}
has() { grep -q -- "$2" "$1" || fail "$1 lacks $2: $(cat "$1")"; }

settings='{"window": {"x": 30, "y": 40, "width": 300, "height": 560}, "fullscreen": false, "muted": true}'
echo "$settings" > "$data/desktop.json"
run kept
has "$dir/kept.window" '"width":300'
has "$dir/kept.window" '"height":560'
has "$dir/kept.window" '"muted":true'
has "$dir/kept.window" '"fullscreen":false'

run fullscreen --fullscreen
has "$dir/fullscreen.window" '"fullscreen":true'
tr -d ' \n' < "$data/desktop.json" | grep -q '"fullscreen":false' || fail "--fullscreen was written into the settings: $(cat "$data/desktop.json")"

echo '{"window": {"width": 0, "height": 560}}' > "$data/desktop.json"
run damaged
has "$dir/damaged.err" "settings file '$data/desktop.json' is damaged (window.width is 0"
has "$dir/damaged.window" '"muted":false'
ls "$data"/desktop.json.damaged-* > /dev/null 2>&1 || fail "the damaged file was not kept"
grep -q '"width": 0' "$data"/desktop.json.damaged-* || fail "the damaged file was changed"
tr -d ' \n' < "$data/desktop.json" | grep -q '"muted":false' || fail "no fresh settings written: $(cat "$data/desktop.json")"
echo "settings kept, --fullscreen for one launch, damaged file set aside"
