#!/usr/bin/env bash
# Captures the screenshots of docs/screenshots in a real window under Xvfb, driven by the
# three scripts beside this file, against the reference server on free loopback ports.
# Between the runs two finished evaluations are added to the database (copies of the one
# the first run started), and the server refuses the second upload, so that the sync
# report shows an accepted and a refused evaluation.
#   docs/screenshots/capture.sh [BUILD_DIR]      (default build/dev; run from anywhere)
set -euo pipefail

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}  # no sound card needed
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

play() {
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/src/app/semilla" --window 1280x800 \
    --data-dir "$work/data" --script "$repo/docs/screenshots/$1" "${@:2}" \
    --set "WebRequestManager._researcherAUTH_url=$(url researcher)" \
    --set "WebRequestManager._morvelUrl=$(url morvel)" \
    --set "WebRequestManager._palundraUrl=$(url palundra)"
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
echo "Screenshots written to $repo/docs/screenshots"
