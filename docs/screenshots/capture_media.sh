#!/usr/bin/env bash
# Captures the screenshots of the two media scenes in a real window under Xvfb, each scene
# opened on its own (--scene) and played by the script of its name beside this file: a
# name written on the board (write_name.jpg), and a story being recorded
# (oral_communication.jpg). The microphone is SDL's disk audio driver, which hears a
# narration of the content.
#   docs/screenshots/capture_media.sh [BUILD_DIR]      (default build/dev; run from anywhere)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build/dev}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox "$repo/content/audio/narration/media/tell_story.ogg" -r 45000 -c 1 -b 32 -e floating-point -t raw "$work/heard.raw"

play() {  # play SCENE SCRIPT
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/heard.raw" SDL_DISKAUDIOFILE=/dev/null \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build/src/app/semilla" --window 1280x800 --scene "$1" \
    --data-dir "$work/data" --script "$repo/docs/screenshots/$2"
}

cd "$repo"
play WriteName write_name.json
play OralCommunication oral_communication.json
echo "Screenshots written to $repo/docs/screenshots"
