#!/usr/bin/env bash
# A person at the real window under Xvfb (xdotool's keys and window moves): M mutes, F12 writes a
# screenshot into the XDG pictures folder, the window is resized and moved, Esc then Q quits; the
# next launch gets what was changed.
set -euo pipefail
game=$1
xvfb=$2
command -v xdotool > /dev/null || { echo "xdotool is not installed (scripts/install-deps): skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "desktop keys: $*" >&2; exit 1; }
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
echo 'XDG_PICTURES_DIR="$HOME/Shots"' > "$XDG_CONFIG_HOME/user-dirs.dirs"
cat > "$dir/session.sh" <<SESSION
#!/usr/bin/env bash
set -eu
"$game" --seconds 30 --data-dir "$dir/data" 2> "$dir/game.err" &
pid=\$!
wid=\$(xdotool search --sync --name '^StackRunner\$' | head -n 1)
xdotool windowfocus --sync "\$wid"
xdotool windowsize --sync "\$wid" 360 640
xdotool windowmove --sync "\$wid" 50 60
xdotool key m
xdotool key F12
# Keys sent while the game still loads arrive in one frame; Q would quit before the shot.
for i in \$(seq 600); do
  ls "$dir"/home/Shots/stackrunner-*.png > /dev/null 2>&1 && break
  sleep 0.1
done
xdotool key Escape
xdotool key q
wait "\$pid"
SESSION
chmod +x "$dir/session.sh"
"$xvfb" "$dir/session.sh" || fail "the session failed: $(cat "$dir/game.err")"
shots=("$HOME"/Shots/stackrunner-*.png)
[ -s "${shots[0]}" ] || fail "no screenshot in the pictures folder: $(ls -R "$HOME")"
head -c 8 "${shots[0]}" | od -An -c | grep -q 'P   N   G' || fail "the screenshot is not a PNG"
settings=$(tr -d ' \n' < "$dir/data/desktop.json")
for want in '"muted":true' '"width":360' '"height":640' '"x":50' '"y":60'; do
  case "$settings" in *"$want"*) ;; *) fail "the settings lack $want: $settings" ;; esac
done
echo "mute, screenshot, size and place kept: $settings"
