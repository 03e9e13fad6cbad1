# Writes the frames of one video as SVG files, from a template with @NAME@ placeholders.
#
#   awk -v fps=24 -v seconds=10 -v out=DIR -v parts=DIR \
#       -f animate.awk -f content/sources/video/NAME.awk content/sources/video/NAME.svg
#
# NAME.awk defines motion(t, p): it sets p["NAME"] for every placeholder at time t
# (seconds from the start). A template line <!--#include FILE--> is replaced by the file
# of that name from the parts folder, so shared drawings are kept once.
# Frames are written as DIR/frame_0000.svg, DIR/frame_0001.svg, ...

function fail(message) {
    print "animate.awk: " message > "/dev/stderr"
    failed = 1
    exit 1
}

# Helpers for the motion files.
function pi() { return 3.14159265358979 }
function wave(t, period, phase) { return sin(2 * pi() * (t / period + phase)) }
function cycle(t, period, phase,   x) { x = t / period + phase; return x - int(x) }
function abs(x) { return x < 0 ? -x : x }
function clamp01(x) { return x < 0 ? 0 : (x > 1 ? 1 : x) }
function smooth(x) { x = clamp01(x); return x * x * (3 - 2 * x) }
function lerp(a, b, x) { return a + (b - a) * x }
# 0 before `from`, rising smoothly to 1 at `to`.
function ramp(t, from, to) { return smooth((t - from) / (to - from)) }
function num(x) { return sprintf("%.2f", x) }

match($0, /<!--#include [^ ]+-->/) {
    name = substr($0, RSTART + 13, RLENGTH - 16)
    file = parts "/" name
    found = 0
    while ((getline line < file) > 0) {
        template = template line "\n"
        found = 1
    }
    close(file)
    if (!found) fail("cannot read " file)
    next
}

{ template = template $0 "\n" }

END {
    if (failed) exit 1
    if (fps <= 0 || seconds <= 0 || out == "") fail("fps, seconds and out are required")
    frames = int(seconds * fps + 0.5)
    for (f = 0; f < frames; f++) {
        split("", p)
        motion(f / fps, p)
        text = template
        for (name in p) gsub("@" name "@", p[name], text)
        if (match(text, /@[A-Za-z0-9_]+@/)) fail("no value for placeholder " substr(text, RSTART, RLENGTH))
        file = sprintf("%s/frame_%04d.svg", out, f)
        printf "%s", text > file
        close(file)
    }
}
