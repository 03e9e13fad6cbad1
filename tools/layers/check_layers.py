#!/usr/bin/env python3
"""Refuses includes that break the module layers of src/.

Each module may include only itself and the modules listed for it below (the layers
beneath it). Third-party headers are the engine's alone; nlohmann-json in particular is
included nowhere outside src/engine/. Every module folder must be its own library target
in src/CMakeLists.txt, and src/engine/ holds only subsystem folders (plus the umbrella
header). Usage: check_layers.py [SRC_DIR]; prints one line per breach, exits 1 on any.
"""
import pathlib
import re
import sys

# What each module may include besides itself.
ALLOWED = {
    "engine/core": set(),
    "engine/io": {"engine/core"},
    "engine/audio": {"engine/core"},
    "engine/render": {"engine/core"},
    "engine/video": {"engine/core", "engine/audio"},
    "engine/physics": {"engine/core", "engine/render"},
    "engine/ui": {"engine/core", "engine/render"},
    "engine/scene_data": {"engine/core", "engine/io", "engine/audio", "engine/video", "engine/render"},
    "engine/headless": {"engine/core", "engine/audio", "engine/render"},
    "engine/sdl": {"engine/core", "engine/io", "engine/audio", "engine/video", "engine/render", "engine/ui"},
}
ENGINE = set(ALLOWED) - {"engine/headless", "engine/sdl"}
ALLOWED["model"] = ENGINE
ALLOWED["storage"] = ENGINE | {"model"}
ALLOWED["net"] = ENGINE | {"model"}
ALLOWED["flow"] = ALLOWED["storage"] | {"storage", "net"}
ALLOWED["scenes"] = ALLOWED["flow"] | {"flow"}
for screen in ("menus", "worlds", "activities", "media"):
    ALLOWED[screen] = ALLOWED["scenes"] | {"scenes"}
ALLOWED["app"] = set(ALLOWED) | {"engine"}

# Library target of each module in src/CMakeLists.txt.
TARGETS = {m: "semilla_" + m.replace("/", "_") for m in ALLOWED}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
THIRD_PARTY = re.compile(r"^(SDL|curl/|sodium|sqlite3|vorbis/|theora/|turbojpeg|nlohmann/|httplib|ogg/)")


def module_of(path: pathlib.Path, src: pathlib.Path) -> str:
    parts = path.relative_to(src).parts
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    return parts[0] if len(parts) > 1 else ""


def module_of_include(target: str) -> str:
    parts = target.split("/")
    if parts[0] == "engine":
        return "engine/" + parts[1] if len(parts) > 2 else "engine"
    return parts[0]


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src")
    breaches = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".hpp", ".cpp"):
            continue
        rel = path.relative_to(src)
        module = module_of(path, src)
        if rel.parts[0] == "engine" and len(rel.parts) == 2:
            if path.suffix != ".hpp":
                breaches.append(f"{rel}: only an umbrella header may sit directly in engine/")
            module = "app"  # the umbrella header gathers the engine's subsystems
        if module not in ALLOWED:
            breaches.append(f"{rel}: module {module or '(root)'} is not a known layer")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, target = match.groups()
            if kind == "<":
                if THIRD_PARTY.match(target) and not module.startswith("engine"):
                    breaches.append(f"{rel}:{number}: <{target}> is a third-party header outside the engine")
                continue
            included = module_of_include(target)
            if included != module and included not in ALLOWED[module]:
                breaches.append(f"{rel}:{number}: {module} may not include {target}")
    cmake = (src / "CMakeLists.txt").read_text(encoding="utf-8")
    screens = ("menus", "worlds", "activities", "media")
    for module in ALLOWED:
        if module == "app" or not (src / module).is_dir():
            continue
        declared = ("semilla_module(semilla_${screen} ${screen}" in cmake if module in screens
                    else re.search(rf"semilla_module\(\s*{TARGETS[module]}\s", cmake))
        if not declared:
            breaches.append(f"{module}: no library target {TARGETS[module]}")
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name != "engine" and folder.name not in ALLOWED:
            breaches.append(f"{folder.name}: a folder of src/ that is no module")
    for line in breaches:
        print(line)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
