# Turns a music score into one line per note for build_content to synthesise:
#   VOICE INSTRUMENT VOLUME SAMPLES SEMITONES     (SEMITONES from A4 = 440 Hz, or "rest")
#
# Score format (content/sources/music/*.score), a word starting with '#' begins a comment:
#   tempo BEATS_PER_MINUTE
#   voice NAME INSTRUMENT VOLUME      (INSTRUMENT: a sox synth wave such as pluck or sine)
#   NOTE/BEATS ...                    (NOTE like C4, F#5, Bb3, or r for a rest)
# Every voice must last the same number of beats, so the voices loop together.
# Note lengths come from the running time of each voice, so a voice lasts exactly its
# beats whatever the rounding of single notes.

function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
    failed = 1
    exit 1
}

function semitones(note,   letter, rest, offset, octave) {
    letter = substr(note, 1, 1)
    if (!(letter in base)) fail("not a note: " note)
    offset = base[letter]
    rest = substr(note, 2)
    if (substr(rest, 1, 1) == "#") { offset++; rest = substr(rest, 2) }
    else if (substr(rest, 1, 1) == "b") { offset--; rest = substr(rest, 2) }
    if (rest !~ /^[0-8]$/) fail("note without octave: " note)
    octave = rest + 0
    return offset + (octave - 4) * 12
}

function finishVoice() {
    if (voice == "") return
    if (beats == 0) fail("voice " voice " has no notes")
    if (totalBeats == "") totalBeats = beats
    else if (beats != totalBeats) fail("voice " voice " lasts " beats " beats, the first voice " totalBeats)
}

BEGIN {
    rate = rate ? rate : 44100
    base["C"] = -9; base["D"] = -7; base["E"] = -5; base["F"] = -4
    base["G"] = -2; base["A"] = 0; base["B"] = 2
}

# A comment starts at a '#' that begins a word; inside a note it is a sharp.
$1 ~ /^#/ { next }
{ sub(/[ \t]+#.*/, "") }
NF == 0 { next }

$1 == "tempo" {
    tempo = $2 + 0
    if (tempo <= 0) fail("tempo must be positive")
    next
}

$1 == "voice" {
    if (NF != 4) fail("expected: voice NAME INSTRUMENT VOLUME")
    finishVoice()
    voice = $2; instrument = $3; volume = $4; beats = 0
    next
}

{
    if (voice == "") fail("notes before the first voice")
    if (tempo <= 0) fail("notes before the tempo")
    for (i = 1; i <= NF; i++) {
        if (split($i, part, "/") != 2 || part[2] + 0 <= 0) fail("expected NOTE/BEATS, got " $i)
        start = int(beats * 60 / tempo * rate + 0.5)
        beats += part[2]
        samples = int(beats * 60 / tempo * rate + 0.5) - start
        pitch = part[1] == "r" ? "rest" : semitones(part[1])
        print voice, instrument, volume, samples, pitch
    }
}

END {
    if (failed) exit 1
    finishVoice()
    if (failed) exit 1
}
