#!/usr/bin/env python3
"""Long games at level 9 recorded by the real program (`mirelo --record`) on a private Xvfb.

The keys are real presses through XTEST (by key code, so that the keypad's keys do not toggle
NumLock): moves to either side by the arrows and the keypad, now and then a swap, a held arrow,
at a pace that puts keys into the blasts' pauses and the captions' nine pauses. Swaps are rare so
that the stacks grow and the game reaches "Game Over" and its name entry within minutes.

  record_games.py PROGRAM OUT_FOLDER SEED NAME [--minutes M]

Each run gets its own X server, XDG_RUNTIME_DIR, HOME and working folder. The recording lands
in OUT_FOLDER; its name is printed. Exit status 0 when the game reached its name entry.
"""

import argparse
import ctypes
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

xlib = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_ulong]

KEYPAD_4, KEYPAD_5, KEYPAD_6 = 83, 84, 85


class Display:
    def __init__(self, name):
        self.name = name
        self.dpy = xlib.XOpenDisplay(name.encode())
        if not self.dpy:
            raise SystemExit("cannot open display " + name)

    def code(self, keysym):
        return xlib.XKeysymToKeycode(self.dpy, xlib.XStringToKeysym(keysym.encode()))

    def press(self, code, hold_s=0.02):
        xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        xlib.XFlush(self.dpy)
        time.sleep(hold_s)
        xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        xlib.XFlush(self.dpy)

    def key(self, keysym, hold_s=0.02, alt=False):
        alt_code = self.code("Alt_L")
        if alt:
            xtst.XTestFakeKeyEvent(self.dpy, alt_code, 1, 0)
        self.press(self.code(keysym), hold_s)
        if alt:
            xtst.XTestFakeKeyEvent(self.dpy, alt_code, 0, 0)
            xlib.XFlush(self.dpy)

    def click(self, x, y):
        xtst.XTestFakeMotionEvent(self.dpy, 0, x, y, 0)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        xlib.XFlush(self.dpy)
        time.sleep(0.05)
        xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        xlib.XFlush(self.dpy)


def xdotool(display, *args):
    p = subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display),
                       capture_output=True, text=True, timeout=20)
    return p.stdout


def windows(display):
    """{id: (name, x, y, w, h)} of the program's viewable windows."""
    found = {}
    for w in xdotool(display, "search", "--onlyvisible", "--name", ".").split():
        name = xdotool(display, "getwindowname", w).strip()
        geo = xdotool(display, "getwindowgeometry", "--shell", w)
        v = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        found[w] = (name, int(v.get("X", 0)), int(v.get("Y", 0)), int(v.get("WIDTH", 0)),
                    int(v.get("HEIGHT", 0)))
    return found


def is_dialog(seen, wid, game):
    """A window of the program's other than the title and the game window: a box or the
    hi-score window."""
    name, _, _, w, h = seen[wid]
    return wid != game and not name.startswith("Mirelo Ver") and w > 100 and h > 60


def wait_for(what, timeout_s):
    end = time.time() + timeout_s
    while time.time() < end:
        got = what()
        if got:
            return got
        time.sleep(0.2)
    return None


def main():
    a = argparse.ArgumentParser()
    a.add_argument("program")
    a.add_argument("out")
    a.add_argument("seed", type=int)
    a.add_argument("name")
    a.add_argument("--minutes", type=float, default=14)
    o = a.parse_args()
    rng = random.Random(o.seed)
    os.makedirs(o.out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="mirelo-record-")
    for d in ("run", "home", "cwd"):
        os.makedirs(os.path.join(scratch, d), mode=0o700)
    # A private X server; it writes its display number once it listens.
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = ":" + os.read(r, 64).decode().strip()
    os.close(r)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SESSION_MANAGER")}
    home = os.path.join(scratch, "home")
    env.update(DISPLAY=display, XDG_RUNTIME_DIR=os.path.join(scratch, "run"), HOME=home,
               XDG_DATA_HOME=home + "/.local/share", XDG_CONFIG_HOME=home + "/.config",
               XDG_CACHE_HOME=home + "/.cache", QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(o.out, "record-%d.log" % o.seed), "w")
    program = subprocess.Popen([os.path.abspath(o.program), "--record", os.path.abspath(o.out)],
                               cwd=os.path.join(scratch, "cwd"), env=env, stdout=log, stderr=log)
    x = Display(display)
    reached_entry = False
    try:
        # The ranking file is missing in a fresh working folder: its error box first.
        title = None
        end = time.time() + 30
        while time.time() < end and not title:
            for wid, (name, wx, wy, ww, wh) in windows(display).items():
                if name.startswith("Mirelo Ver"):
                    title = (wid, wx, wy)
                elif name == "Mirelo" and ww > 150 and wh < 150:
                    xdotool(display, "windowfocus", wid)
                    x.key("Return")
            time.sleep(0.3)
        if not title:
            raise SystemExit("no title window")
        time.sleep(0.5)
        x.click(title[1] + 224, title[2] + 244)  # the start button
        game = wait_for(lambda: next((wid for wid, v in windows(display).items()
                                      if v[0] == "Mirelo" and v[3] > 400), None), 20)
        if not game:
            raise SystemExit("no game window")
        xdotool(display, "windowfocus", game)
        time.sleep(0.5)
        # Settings menu, the level submenu, level 9; the question: OK.
        x.key("s", 0.02, alt=True)
        for k in ["Down", "Down", "Right"] + ["Down"] * 8:
            time.sleep(0.08)
            x.key(k)
        time.sleep(0.1)
        x.key("Return")
        question = wait_for(lambda: next((wid for wid, v in windows(display).items()
                                          if v[0] == "Mirelo" and v[4] < 150 and v[3] > 150),
                                         None), 10)
        if question:
            xdotool(display, "windowfocus", question)
            time.sleep(0.2)
            x.key("Return")
        time.sleep(0.3)
        xdotool(display, "windowfocus", game)
        left, right, down = x.code("Left"), x.code("Right"), x.code("Down")
        moves = [left, right, KEYPAD_4, KEYPAD_6, left, right]
        swaps = [down, KEYPAD_5]
        stop = time.time() + o.minutes * 60
        last_look = time.time()
        presses = 0
        while time.time() < stop:
            r = rng.random()
            if r < 0.1:
                x.press(rng.choice(swaps), rng.uniform(0.015, 0.05))
            elif r < 0.13:
                x.press(rng.choice([left, right, down]), rng.uniform(0.3, 0.9))  # auto-repeat
            elif r < 0.15:
                x.press(x.code(rng.choice(["Up", "space", "a"])), 0.02)  # keys that do nothing
            else:
                x.press(rng.choice(moves), rng.uniform(0.015, 0.05))
            presses += 1
            time.sleep(rng.uniform(0.04, 0.3))
            if time.time() - last_look > 2:
                last_look = time.time()
                seen = windows(display)
                if game not in seen or [wid for wid in seen if is_dialog(seen, wid, game)]:
                    break
        # The game's end: the window goes, and the name entry opens.
        seen = wait_for(lambda: (lambda s: s if [w for w in s if is_dialog(s, w, game)] else None)(
            windows(display)), 15)
        if seen:
            entry = [wid for wid in seen if is_dialog(seen, wid, game)][0]
            reached_entry = True
            print("name entry: window %s %s" % (entry, seen[entry]), file=log)
            time.sleep(0.5)
            xdotool(display, "windowfocus", entry)
            time.sleep(0.3)
            xdotool(display, "key", "ctrl+a", "BackSpace")
            xdotool(display, "type", "--delay", "80", o.name)
            time.sleep(0.5)
            xdotool(display, "key", "Return")
        # Whatever is still open is answered, then the title window's End.
        for _ in range(10):
            time.sleep(1)
            seen = windows(display)
            title_ids = [wid for wid, v in seen.items() if v[0].startswith("Mirelo Ver")]
            others = [wid for wid in seen if wid not in title_ids]
            if not others and title_ids:
                wx, wy = seen[title_ids[0]][1:3]
                x.click(wx + 404, wy + 244)
                break
            for wid in others:
                xdotool(display, "windowfocus", wid)
                x.key("Return")
        try:
            program.wait(20)
        except subprocess.TimeoutExpired:
            program.terminate()
            program.wait(10)
        print("presses %d, name entry %s, exit %s" % (presses, reached_entry, program.returncode),
              file=log)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if reached_entry else 1


if __name__ == "__main__":
    sys.exit(main())
