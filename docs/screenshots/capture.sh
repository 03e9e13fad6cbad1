#!/usr/bin/env bash
# Captures every screenshot of docs/screenshots in a real window under Xvfb, each driven by
# a script beside this file.
# - Against the reference server on free loopback ports: sign-in and the main menu
#   (sign_in_and_start.json), the reconnection panel and the sync report
#   (reconnection_and_sync.json), the three question worlds (worlds_tour.json) and the four
#   activities (activities_tour.json). Between the first two runs two finished evaluations
#   are added to the database (copies of the one the first run started), and the server
#   refuses the second upload, so that the sync report shows an accepted and a refused
#   evaluation.
# - The two media scenes, each opened on its own (--scene) in a data folder of its own: a
#   name written on the board (write_name.json) and a story being recorded
#   (oral_communication.json). Their microphone is SDL's disk audio driver, which hears a
#   narration of the content.
#   docs/screenshots/capture.sh [BUILD_DIR]      (default build/dev; run from anywhere)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build/dev}" && pwd)
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/evalserver/evalserver" --accounts "$repo/tools/evalserver/accounts.example.json" \
  --morvel-port 0 --palundra-port 0 --inbox "$work/inbox" --fault sync:status=500@2 \
  >"$work/urls" 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do grep -q '^inbox:' "$work/urls" 2>/dev/null && break; sleep 0.1; done
url() { sed -n "s/^$1: //p" "$work/urls"; }

window() {  # window ARGUMENTS...: the app in a 1280x800 window under Xvfb
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/src/app/semilla" --window 1280x800 "$@"
}

play() {  # play SCRIPT [ARGUMENTS...]: a run against the server, no sound card needed
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} window --data-dir "$work/data" \
    --script "$repo/docs/screenshots/$1" "${@:2}" \
    --set "WebRequestManager._researcherAUTH_url=$(url researcher)" \
    --set "WebRequestManager._morvelUrl=$(url morvel)" \
    --set "WebRequestManager._palundraUrl=$(url palundra)"
}

play_media() {  # play_media SCENE SCRIPT: one media scene, hearing the narration
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/heard.raw" SDL_DISKAUDIOFILE=/dev/null \
    window --scene "$1" --data-dir "$work/media-data" --script "$repo/docs/screenshots/$2"
}

cd "$repo"
play sign_in_and_start.json
sqlite3 "$work/data/semilla.db" \
  "INSERT INTO EvaluationsData (code, date, birthdate, name, school, gender, level, user_id, evaluationType,
     assessment, status, evaluationSectionIndex, additionalInfo)
   SELECT code || '-' || n, date, birthdate, name, school, gender, level, user_id, evaluationType,
     assessment, 0, 0, additionalInfo FROM EvaluationsData, (SELECT 1 AS n UNION SELECT 2) WHERE id = 1"
play reconnection_and_sync.json
# The three question worlds one after another (a verbal order set at launch), each left
# by its hold-to-act skip control.
play worlds_tour.json --set \
  'GameManager._verbalEvaluationSectionsOrder=["StartVideo","Verbal_Market","Verbal_UnderSea","Verbal_Space","EndVerbalVideo"]'
# The four activities one after another (again a verbal order set at launch), each left
# by its continue control, pressed once per item.
play activities_tour.json --set \
  'GameManager._verbalEvaluationSectionsOrder=["StartVideo","BW_Seriation","BW_Patterns","BW_Syllable_Segmentation","BW_Arithmetic","EndVerbalVideo"]'

sox "$repo/content/audio/narration/media/tell_story.ogg" -r 45000 -c 1 -b 32 -e floating-point -t raw "$work/heard.raw"
play_media WriteName write_name.json
play_media OralCommunication oral_communication.json
echo "Screenshots written to $repo/docs/screenshots"
