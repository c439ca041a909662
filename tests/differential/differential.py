#!/usr/bin/env python3
"""Random scenarios for mirelo-sim, and their traces compared byte for byte between two builds.

The scenarios are made to reach the game's pauses often: boards with full flasks under falling
drops of their colour (blasts and gold coins), columns stacked up to the top ("You lose" and
"Game Over" captions), `during` lines that press keys, release them, start over, change the level
or flip the switches inside those pauses, names for the name entry, and games played to their end.
One seed gives one set of scenarios, on any machine: only Python's own `random.Random` draws.

  differential.py generate DIR [--count N] [--seed S]   write the scenarios
  differential.py golden SIM DIR [--count N] [--seed S] write them with SIM's outputs
  differential.py check SIM DIR                         SIM against a golden set
  differential.py compare OLD NEW [--count N] [--seed S] [--files F...] [--keep DIR]
                                                        two programs on fresh scenarios (or files)
  differential.py commands FILE...                      the commands that scenarios use

A golden set holds, for each NAME.scn, NAME.trace (the standard output, byte for byte) and
NAME.status (the exit status on the first line, then the standard error, byte for byte).
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

RUN_TIMEOUT_S = 120

# ------------------------------------------------------------------ scenarios

# Keys that act, weighted towards the swap, and some that do nothing.
ACTING_KEYS = [37, 39, 40, 100, 101, 102, 40, 101, 37, 39]
IDLE_KEYS = [0, 13, 27, 32, 38, 65, 98, 103, 104, 116, -1, -32768, 32767]

NAMES = [
    "山田　太郎", "ＡＢＣ", "みれろ", "ﾐﾚﾛ", "Taro", "Taro ", "  lead", "\tTab", 'say "hi"',
    "back\\slash", '"', '\\"', "x" * 25, "名前が二十文字より長い名前はこうして切れるのだろうか",
    "Youre Name", "é à ü", "Ω≈ç√", "①②③", "😀", "a\tb", "~!@#$%^&*()", "0", "-1",
    "漢字とカナとrômaji", "　全角空白", "trailing  ", "", "#not a comment", "１２３４５",
]


def name_text(rng, text):
    """A name as a `name` or `rank` line holds it. None begins with a double quote: the scenario
    format reads such a name as quoted, which the build these traces were written by did not do
    yet, so its traces of them would not hold. Leading blanks are dropped by the parser alike."""
    return "x" + text if text.lstrip(" \t").startswith('"') else text


def random_name(rng):
    if rng.random() < 0.75:
        return rng.choice(NAMES)
    alphabet = "aZ09 _-あいうアイウ漢字ｱｲｳ\"\\\t　"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 24)))


def flask_of(colour, fill):
    """Kind of an empty (0), half (1) or full (2) flask of a colour 1 to 4."""
    return 5 if fill == 0 else 2 * colour + 4 + fill


def random_board(rng):
    """Rows 0 to 9 of cell tokens: stacks of settled solids from the bottom, drops falling over
    them that fill, spoil or light the flasks on top, and now and then a stack up to the top."""
    cells = [["." for _ in range(7)] for _ in range(10)]
    style = rng.random()
    for c in range(7):
        if style < 0.3:
            height = rng.choice([0, 1, 2, 3, 8, 9, 9])  # towers: a round lost soon
        else:
            height = rng.choice([0, 0, 1, 1, 2, 3, 4, 5])
        for h in range(height):
            r = 9 - h
            x = rng.random()
            if x < 0.45:
                kind = flask_of(rng.randint(1, 4), 2)
            elif x < 0.7:
                kind = flask_of(rng.randint(1, 4), rng.randint(0, 1))
            elif x < 0.8:
                kind = 6
            elif x < 0.85:
                kind = rng.randint(15, 18)  # a special set up by hand: lit in the first tick
            else:
                kind = 5
            cells[r][c] = str(kind)
        top = 9 - height  # the first free row
        if top < 0:
            continue
        # Falling tiles above the stack: mostly the drop that fills or fires its top flask.
        free = top + 1
        count = rng.choice([0, 1, 1, 1, 2, 3])
        rows = sorted(rng.sample(range(free), min(count, free)), reverse=True)
        below_kind = int(cells[top + 1][c]) if top + 1 <= 9 else 0
        for r in rows:
            if below_kind >= 7 and below_kind <= 14 and rng.random() < 0.8:
                kind = (below_kind - 5) // 2  # the colour of the flask below
            elif rng.random() < 0.8:
                kind = rng.randint(1, 4)
            else:
                kind = rng.choice([5, 6, 8, 14])
            cells[r][c] = str(kind) + "f"
    return [" ".join(row) for row in cells]


def tower_board(rng):
    """A board on which the first tick loses the round: a column of settled solids up to row 1
    under a falling solid in row 0, and now and then a blast or a coin about to go off too."""
    rows = random_board(rng)
    cells = [row.split(" ") for row in rows]
    for c in rng.sample(range(7), rng.choice([1, 1, 2, 7])):
        for r in range(1, 10):
            cells[r][c] = str(rng.choice([5, 6, 8, 10, 12, 14, 9]))
        cells[0][c] = rng.choice(["5f", "6f", "14f"])
    return [" ".join(row) for row in cells]


def during_command(rng):
    x = rng.random()
    if x < 0.45:
        return "key %d" % rng.choice(ACTING_KEYS + IDLE_KEYS[:3])
    if x < 0.65:
        return "release"
    if x < 0.75:
        return "restart"
    if x < 0.85:
        return "level %d" % rng.randint(1, 9)
    if x < 0.93:
        return "sound " + rng.choice(["on", "off"])
    return "timer " + rng.choice(["on", "off"])


def set_line(rng):
    name = rng.choice(["Chance", "Chance", "Chance", "Level", "Score", "SpawnWait", "Phase",
                       "SaruPos", "SaruPose", "KeyFree", "AnimFrame", "HitCount", "HitPoints"])
    value = {
        "Chance": lambda: rng.choice([0, 0, 1, 2, 5, 9]),
        "Level": lambda: rng.choice([1, 5, 9, 9, 12]),
        "Score": lambda: rng.choice([0, 10, 600, 4990, 99999, 2147483000, -5]),
        "SpawnWait": lambda: rng.choice([0, 1, 10, 14, -3]),
        "Phase": lambda: rng.randint(0, 1),
        "SaruPos": lambda: rng.randint(0, 5),
        "SaruPose": lambda: rng.randint(0, 1),
        "KeyFree": lambda: rng.randint(0, 1),
        "AnimFrame": lambda: rng.randint(0, 3),
        "HitCount": lambda: rng.randint(0, 3),
        "HitPoints": lambda: rng.choice([0, 50, 500]),
    }[name]()
    return "set %s %d" % (name, value)


def malformed_line(rng):
    return rng.choice([
        "fly 3", "tick -1", "key", "key 40000", "level 0", "level 10", "set Chance 40000",
        "set SaruPos 6", "set Phase 2", "set Nothing 1", "during 0 key 40", "during 3 new",
        "during 2 tick", "sound loud", "timer", "rank 5 0 0", "rank 0 1 40000 x", "seed -",
        "draws 1.5", "tick 1 2", "dump now", "board",
    ])


def game_lines(rng, first):
    """One game: its `during` lines (counted from this `new`), set-ups, then play."""
    out = []
    if not first or rng.random() < 0.7:
        out.append("new")
    for _ in range(rng.choice([0, 1, 2, 3, 4, 6, 8, 12])):
        out.append("during %d %s" % (rng.choice([1, 1, 2, 3, rng.randint(1, 12),
                                                  rng.randint(1, 45)]), during_command(rng)))
    if rng.random() < 0.6:
        out.append("name " + name_text(rng, random_name(rng)))
    if rng.random() < 0.7:
        out.append("level %d" % rng.choice([9, 9, 9, 9, rng.randint(1, 9)]))
    for _ in range(rng.choice([0, 1, 1, 2, 3])):
        out.append(set_line(rng))
    if rng.random() < 0.5:
        out.append("set Chance %d" % rng.choice([0, 0, 1]))
    if rng.random() < 0.7:
        if rng.random() < 0.6:
            out.append("set Phase 1")  # drops react on the first tick
        out.append("board")
        out.extend(random_board(rng))
    # Play: ticks, with keys and releases between them.
    ticks = 0
    budget = rng.choice([10, 30, 60, 100, 160, 250])
    while ticks < budget:
        x = rng.random()
        if x < 0.35:
            n = rng.choice([1, 1, 2, 3, 5, 8, 15, 30])
            out.append("tick %d" % n if n != 1 or rng.random() < 0.5 else "tick")
            ticks += n
        elif x < 0.55:
            out.append("key %d" % rng.choice(ACTING_KEYS))
        elif x < 0.6:
            out.append("key %d" % rng.choice(IDLE_KEYS))
        elif x < 0.75:
            out.append("release")
        elif x < 0.79:
            out.append("dump")
        elif x < 0.81:
            out.append("sound " + rng.choice(["on", "off"]))
        elif x < 0.825:
            out.append("timer " + rng.choice(["off", "on"]))
            out.append("timer on")
        elif x < 0.835:
            out.append("restart")
        elif x < 0.845:
            out.append("level %d" % rng.randint(1, 9))
        elif x < 0.85:
            # Late in the game: a Wait that may have passed already (then the run ends, status 2).
            out.append("during %d %s" % (rng.randint(20, 90), during_command(rng)))
        elif x < 0.855:
            out.append(set_line(rng))
        elif x < 0.86:
            out.append("board")
            out.extend(random_board(rng))
        elif x < 0.87:
            out.append("# a comment between commands")
        elif x < 0.875:
            out.append("")
    out.append("dump")
    x = rng.random()
    if x < 0.2:
        # Played to its end: the last chance, and ticks until the window is gone.
        out.append("set Chance 0")
        if rng.random() < 0.6:
            out.append("board")
            out.extend(random_board(rng))
        out.append("tick %d" % rng.choice([60, 120, 250]))
        out.append("dump")
    elif x < 0.6:
        # A fresh window whose first tick loses the round, with keys, releases and menu choices
        # inside the caption's nine Waits (and the blasts' before it): "You lose", or "Game Over"
        # and the name entry.
        out.append("new")
        for _ in range(rng.choice([1, 2, 3, 5, 8])):
            out.append("during %d %s" % (rng.randint(1, 14), during_command(rng)))
        if rng.random() < 0.7:
            out.append("name " + name_text(rng, random_name(rng)))
        if rng.random() < 0.7:
            out.append("level %d" % rng.choice([9, 9, rng.randint(1, 9)]))
        out.append("set Chance %d" % rng.choice([0, 0, 0, 1, 2]))
        if rng.random() < 0.2:
            out.append("set Score %d" % rng.choice([0, 40, 2000, 60000]))
        if rng.random() < 0.5:
            out.append("set Phase 1")
        out.append("board")
        out.extend(tower_board(rng))
        for _ in range(rng.randint(1, 4)):
            out.append("tick %d" % rng.choice([1, 2, 5, 20, 40]))
            if rng.random() < 0.5:
                out.append("key %d" % rng.choice(ACTING_KEYS))
            if rng.random() < 0.5:
                out.append("release")
        out.append("dump")
    return out


def scenario(seed, index):
    rng = random.Random("%d/%d" % (seed, index))
    out = ["# differential scenario %d of seed %d" % (index, seed)]
    x = rng.random()
    if x < 0.85:
        out.append("seed %d" % rng.choice([rng.randint(0, 2**64 - 1), rng.randint(0, 999)]))
    elif x < 0.95:
        # A fixed list of draws; it may run out (status 3).
        draws = ["0." + "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 6)))
                 for _ in range(rng.choice([0, 5, 60, 400, 1500]))]
        out.append("draws " + " ".join(draws))
    for i in range(5):
        if rng.random() < 0.5:
            score = rng.choice([0, 100, 500, 1000, 3000, 50000, -10])
            out.append(("rank %d %d %d " % (i, score, rng.randint(0, 9)) +
                        name_text(rng, random_name(rng))).rstrip(" ") if rng.random() < 0.1
                       else "rank %d %d %d %s" % (i, score, rng.randint(0, 9),
                                                   name_text(rng, random_name(rng))))
    for g in range(rng.choice([1, 1, 1, 2, 2, 3])):
        out.extend(game_lines(rng, g == 0))
    if rng.random() < 0.04:
        out.insert(rng.randint(2, len(out)), malformed_line(rng))
    if out[-1] != "dump" or rng.random() < 0.3:
        out.append("dump")
    text = "\n".join(out) + "\n"
    x = rng.random()
    if x < 0.04:
        text = text.replace("\n", "\r\n")
    elif x < 0.07:
        text = "\ufeff" + text
    elif x < 0.09:
        text = text[:-1]  # no line end after the last line
    return text.encode("utf-8")


def scenario_name(index):
    return "random_%04d" % index


def write_scenarios(folder, count, seed):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        path = os.path.join(folder, scenario_name(i) + ".scn")
        with open(path, "wb") as f:
            f.write(scenario(seed, i))
        paths.append(path)
    return paths


# ------------------------------------------------------------------ running and comparing

def run(sim, path):
    """(standard output, exit status, standard error) of SIM on the scenario PATH."""
    folder, name = os.path.split(os.path.abspath(path))
    try:
        p = subprocess.run([os.path.abspath(sim), name], cwd=folder, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=RUN_TIMEOUT_S)
        return p.stdout, p.returncode, p.stderr
    except subprocess.TimeoutExpired:
        return b"", "timeout", b""


def status_bytes(code, err):
    return str(code).encode() + b"\n" + err


def first_difference(expected, actual):
    """Line number (from 1) and the two lines where two outputs first part."""
    e, a = expected.split(b"\n"), actual.split(b"\n")
    for n in range(max(len(e), len(a))):
        le = e[n] if n < len(e) else None
        la = a[n] if n < len(a) else None
        if le != la:
            show = lambda line: "<end>" if line is None else line.decode("utf-8", "replace")
            return n + 1, show(le), show(la)
    return len(e), "", ""


def describe(file, expected, actual):
    line, le, la = first_difference(expected, actual)
    return "%s line %d differs:\n  expected: %s\n  actual:   %s" % (file, line, le, la)


def jobs():
    return int(os.environ.get("MIRELO_DIFFERENTIAL_JOBS", "6"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(sim, folder):
    names = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".scn"))
    if not names:
        print("no scenarios in %s" % folder)
        return 1
    with ThreadPoolExecutor(jobs()) as pool:
        results = list(pool.map(lambda n: run(sim, os.path.join(folder, n + ".scn")), names))
    failed = 0
    for name, (out, code, err) in zip(names, results):
        base = os.path.join(folder, name)
        problems = []
        trace, status = read(base + ".trace"), read(base + ".status")
        if out != trace:
            problems.append(describe(name + ".trace", trace, out))
        if status_bytes(code, err) != status:
            problems.append(describe(name + ".status (exit status, then stderr)", status,
                                     status_bytes(code, err)))
        if problems:
            failed += 1
            print("FAIL %s.scn\n%s" % (base, "\n".join(problems)))
    print("differential: %d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed else 0


def golden(sim, folder, count, seed):
    paths = write_scenarios(folder, count, seed)
    with ThreadPoolExecutor(jobs()) as pool:
        results = list(pool.map(lambda p: run(sim, p), paths))
    for path, (out, code, err) in zip(paths, results):
        if code == "timeout":
            raise SystemExit("%s: no end within %d s" % (path, RUN_TIMEOUT_S))
        base = path[:-4]
        with open(base + ".trace", "wb") as f:
            f.write(out)
        with open(base + ".status", "wb") as f:
            f.write(status_bytes(code, err))
    return 0


def compare(old, new, paths, keep):
    with ThreadPoolExecutor(jobs()) as pool:
        pairs = list(pool.map(lambda p: (run(old, p), run(new, p)), paths))
    failed = 0
    statuses = {}
    for path, (a, b) in zip(paths, pairs):
        statuses[a[1]] = statuses.get(a[1], 0) + 1
        problems = []
        if a[0] != b[0]:
            problems.append(describe("standard output", a[0], b[0]))
        if status_bytes(a[1], a[2]) != status_bytes(b[1], b[2]):
            problems.append(describe("exit status and stderr", status_bytes(a[1], a[2]),
                                     status_bytes(b[1], b[2])))
        if problems:
            failed += 1
            where = path
            if keep:
                os.makedirs(keep, exist_ok=True)
                where = os.path.join(keep, os.path.basename(path))
                with open(where, "wb") as f:
                    f.write(read(path))
            print("FAIL %s (old: %s, new: %s)\n%s" % (where, old, new, "\n".join(problems)))
    print("exit statuses of the old program: " +
          ", ".join("%s x%d" % (k, v) for k, v in sorted(statuses.items(), key=str)))
    print("differential: %d passed, %d failed" % (len(paths) - failed, failed))
    return 1 if failed else 0


def commands(paths):
    """The first words of the commands in scenario files (and after `during N`)."""
    seen = {}
    for path in paths:
        for raw in read(path).decode("utf-8", "replace").lstrip("\ufeff").splitlines():
            words = raw.split()
            if not words or words[0].startswith("#"):
                continue
            word = words[0]
            if word == "during" and len(words) > 2:
                word = "during " + words[2]
            elif word not in ("new", "seed", "draws", "rank", "set", "board", "sound", "timer",
                              "tick", "key", "release", "restart", "level", "dump", "name",
                              "during"):
                continue  # a board row or a malformed line
            seen[word] = seen.get(word, 0) + 1
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="what", required=True)
    g = sub.add_parser("generate")
    g.add_argument("folder")
    gold = sub.add_parser("golden")
    gold.add_argument("sim")
    gold.add_argument("folder")
    c = sub.add_parser("check")
    c.add_argument("sim")
    c.add_argument("folder")
    cmp = sub.add_parser("compare")
    cmp.add_argument("old")
    cmp.add_argument("new")
    cmp.add_argument("--files", nargs="+")
    cmp.add_argument("--keep", help="copy the scenarios that differ into this folder")
    for p in (g, gold, cmp):
        p.add_argument("--count", type=int, default=300)
        p.add_argument("--seed", type=int, default=1)
    cov = sub.add_parser("commands")
    cov.add_argument("files", nargs="+")
    a = parser.parse_args()

    if a.what == "generate":
        write_scenarios(a.folder, a.count, a.seed)
        return 0
    if a.what == "golden":
        return golden(a.sim, a.folder, a.count, a.seed)
    if a.what == "check":
        return check(a.sim, a.folder)
    if a.what == "compare":
        if a.files:
            return compare(a.old, a.new, a.files, a.keep)
        with tempfile.TemporaryDirectory(prefix="mirelo-differential-") as scratch:
            return compare(a.old, a.new, write_scenarios(scratch, a.count, a.seed), a.keep)
    for word, n in sorted(commands(a.files).items()):
        print("%6d %s" % (n, word))
    return 0


if __name__ == "__main__":
    sys.exit(main())
