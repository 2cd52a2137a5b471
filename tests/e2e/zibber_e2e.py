"""End-to-end test kit: the real zibber.exe under Wine on an X display,
driven with xdotool, observed from outside through zibber-probe and
screenshots.

A scenario is a function taking a `Session`; it starts the toy, acts and
checks, raising `Failure` (through `check`) when something is wrong. Every
screenshot and probe answer is kept in the session's folder, so that a failure
can be looked at afterwards.

Nothing here sleeps for a fixed time hoping that the toy has caught up: waits
poll the probe until a condition holds or a deadline passes. The only fixed
pauses are the ones the X server and Wine need between input events.
"""

import json
import os
import shutil
import struct
import subprocess
import time
import zlib

# Ball windows as the toy makes them.
BALL_CLASS = "ZibberMain"
BALL_TITLE = "Zibber"
BALL_EX_STYLE = 0x80088  # layered | tool window | top-most
WS_POPUP = 0x80000000

# Window messages the scenarios send through the probe.
WM_CANCELMODE = 0x001F
WM_LBUTTONUP = 0x0202
WM_MOUSEWHEEL = 0x020A
WM_CAPTURECHANGED = 0x0215

# A press sent right after a pointer move can be read at the old position.
SETTLE_AFTER_MOVE = 0.15


class Failure(Exception):
    """A scenario's check did not hold."""


class ProbeFailed(Failure):
    """The probe ended with an error: 2 for bad arguments, anything else from
    the probe or from Wine itself. `output` is what the probes last printed."""

    def __init__(self, code, output):
        super().__init__(f"the probe failed with exit code {code}" + (f" ({output})" if output else ""))
        self.code = code


def check(condition, message):
    if not condition:
        raise Failure(message)


def ball_size_for(r, dpi_scale):
    """The window side for a disc of radius r (even, about 6*scale of border)."""
    n = int(2 * r + 12 * dpi_scale)
    return n + n % 2


def size_range(dpi_scale):
    """Smallest and largest window side of a freshly spawned ball."""
    return ball_size_for(46.5 * dpi_scale, dpi_scale), ball_size_for(71.3 * dpi_scale, dpi_scale)


class Window:
    """One top-level window as the probe saw it."""

    def __init__(self, d):
        self.hwnd = d["hwnd"]
        self.pid = d["pid"]
        self.exe = d["exe"]
        self.cls = d["class"]
        self.title = d["title"]
        self.style = d["style"]
        self.ex_style = d["exStyle"]
        self.left, self.top, self.right, self.bottom = d["rect"]

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    @property
    def centre(self):
        return ((self.left + self.right) / 2, (self.top + self.bottom) / 2)

    @property
    def rect(self):
        return (self.left, self.top, self.right, self.bottom)

    def __repr__(self):
        return f"<{self.cls} {self.hwnd:#x} {self.rect}>"


class Snapshot:
    """The toy's windows at one moment, with the cursor and the left button."""

    def __init__(self, d, work_area, dpi):
        self.t = d["t"]
        self.cursor = tuple(d["cursor"])
        self.left_button = d["leftButton"]
        self.windows = [Window(w) for w in d["windows"]]
        self.work_area = work_area
        self.dpi = dpi

    def of_class(self, cls):
        return [w for w in self.windows if w.cls == cls]

    @property
    def balls(self):
        return sorted(self.of_class(BALL_CLASS), key=lambda w: w.hwnd)

    def ball(self, hwnd):
        for w in self.windows:
            if w.hwnd == hwnd:
                return w
        return None


class Image:
    """An RGB picture read from a PNG (8-bit RGB or RGBA, not interlaced)."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # bytes, 3 per pixel, rows top-down

    @staticmethod
    def read_png(path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError(f"{path}: not a PNG")
        pos, idat, header = 8, [], None
        while pos < len(data):
            (length,) = struct.unpack(">I", data[pos : pos + 4])
            kind = data[pos + 4 : pos + 8]
            body = data[pos + 8 : pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat.append(body)
            elif kind == b"IEND":
                break
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in (2, 6) or interlace:
            raise ValueError(f"{path}: only 8-bit RGB/RGBA PNGs are read here")
        bpp = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(idat))
        stride = width * bpp
        out = bytearray(height * stride)
        prev = bytearray(stride)
        p = 0
        for y in range(height):
            filt = raw[p]
            line = bytearray(raw[p + 1 : p + 1 + stride])
            p += 1 + stride
            if filt == 1:
                for i in range(bpp, stride):
                    line[i] = (line[i] + line[i - bpp]) & 255
            elif filt == 2:
                for i in range(stride):
                    line[i] = (line[i] + prev[i]) & 255
            elif filt == 3:
                for i in range(stride):
                    left = line[i - bpp] if i >= bpp else 0
                    line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
            elif filt == 4:
                for i in range(stride):
                    a = line[i - bpp] if i >= bpp else 0
                    b = prev[i]
                    c = prev[i - bpp] if i >= bpp else 0
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    line[i] = (line[i] + pred) & 255
            out[y * stride : (y + 1) * stride] = line
            prev = line
        if bpp == 4:
            rgb = bytearray(width * height * 3)
            rgb[0::3] = out[0::4]
            rgb[1::3] = out[1::4]
            rgb[2::3] = out[2::4]
            out = rgb
        return Image(width, height, bytes(out))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def pixels(self, rect):
        """(x, y, (r, g, b)) for every pixel of rect (L, T, R, B) on the picture."""
        l, t, r, b = rect
        for y in range(max(0, t), min(self.height, b)):
            for x in range(max(0, l), min(self.width, r)):
                yield x, y, self.pixel(x, y)


class Toy:
    """One running zibber.exe."""

    def __init__(self, session, proc):
        self.session = session
        self.proc = proc

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout):
        """The process exit code, or None if it is still running at the deadline."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass


class Session:
    """One scenario's run: its folder, the programs, the display."""

    def __init__(self, exe, probe, out):
        self.exe = os.path.abspath(exe)
        self.probe_exe = os.path.abspath(probe)
        self.out = os.path.abspath(out)
        self.toys = []
        self.shots = 0
        self.probes = 0
        self.log_file = None
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.log_file = open(os.path.join(self.out, "log.txt"), "w")

    # --- Bookkeeping -----------------------------------------------------

    def log(self, text):
        line = f"{time.monotonic():.3f} {text}"
        print(line, flush=True)
        self.log_file.write(line + "\n")
        self.log_file.flush()

    def path(self, name):
        return os.path.join(self.out, name)

    def close(self):
        for toy in self.toys:
            toy.stop()
        if self.log_file:
            self.log_file.close()
            self.log_file = None

    # --- Programs ----------------------------------------------------------

    def _wine(self, args, stdout_name):
        out = open(self.path(stdout_name), "ab")
        try:
            # Wine's own error messages go with the program's output: they
            # are what explains a program that Wine failed to run.
            env = dict(os.environ, WINEDEBUG="-all,err+all")
            return subprocess.Popen(
                ["wine"] + args,
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=out,
                stderr=subprocess.STDOUT,
                start_new_session=True,
            )
        finally:
            out.close()

    def start_toy(self):
        """Starts zibber.exe; it shows up through the probe shortly after."""
        self.log(f"start {self.exe}")
        toy = Toy(self, self._wine([self.exe], "toy-output.txt"))
        self.toys.append(toy)
        return toy

    @staticmethod
    def _windows_path(path):
        return "Z:" + path

    def _run_probe(self, args):
        self.probes += 1
        name = f"probe-{self.probes:03d}.json"
        target = self.path(name)
        proc = self._wine([self.probe_exe, self._windows_path(target)] + args, "probe-output.txt")
        return proc, target

    def _probe_output(self):
        """The last lines the probes printed, to explain a failure."""
        try:
            with open(self.path("probe-output.txt"), "rb") as f:
                lines = f.read().decode("utf-8", "replace").splitlines()
        except OSError:
            return ""
        return " | ".join(lines[-5:])

    def _read_probe(self, proc, target, timeout):
        try:
            rc = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise Failure(f"the probe did not answer within {timeout} s")
        if rc != 0:
            raise ProbeFailed(rc, self._probe_output())
        with open(target) as f:
            return json.load(f)

    def _probe_again(self, args, timeout):
        """The answer of a probe whose work is harmless to repeat: one that
        Wine failed to run (rarely, on a busy machine) is run again, up to
        three times, and the failure is kept in the log."""
        for attempt in range(3):
            proc, target = self._run_probe(args)
            try:
                return self._read_probe(proc, target, timeout)
            except ProbeFailed as e:
                if e.code == 2 or attempt == 2:
                    raise
                self.log(f"{e}; running it again")

    def snapshot(self, exe="zibber.exe"):
        """The toy's windows now (looking is harmless to repeat)."""
        d = self._probe_again(["windows", "--exe", exe], 30)
        return Snapshot(d["samples"][0], tuple(d["workArea"]), d["dpi"])

    def record(self, samples, interval_ms=10, exe="zibber.exe"):
        """Starts sampling the toy's windows in the background; returns a
        `Recording` once the first sample is taken, so that the caller can act
        while it runs."""
        proc, target = self._run_probe(
            ["windows", "--exe", exe, "--samples", str(samples), "--interval-ms", str(interval_ms)]
        )
        marker = target + ".started"
        deadline = time.monotonic() + 30
        while not os.path.exists(marker):
            if proc.poll() is not None or time.monotonic() > deadline:
                raise Failure("the recording probe did not start")
            time.sleep(0.01)
        return Recording(self, proc, target, samples * interval_ms / 1000 + 30)

    def send(self, hwnd, message, wparam=0, lparam=0, harmless=False):
        """Sends a message to a window of the toy from another process. A
        message that is `harmless` to repeat (WM_NULL) is sent again when Wine
        failed to run the probe, as a look is."""
        self.log(f"send {hwnd:#x} {message:#06x} {wparam:#x} {lparam:#x}")
        args = ["send", str(hwnd), str(message), str(wparam), str(lparam)]
        if harmless:
            return self._probe_again(args, 30)
        proc, target = self._run_probe(args)
        return self._read_probe(proc, target, 30)

    def activate_other_window(self, x, y, ms=600):
        """Another program's window at (x, y) becomes the foreground window,
        as when the user switches to it; whether it still was after ms."""
        self.log(f"another window takes the foreground at ({x}, {y})")
        proc, target = self._run_probe(["activate", str(x), str(y), str(ms)])
        return self._read_probe(proc, target, 30 + ms / 1000)["foreground"]

    def wait_for(self, what, condition, timeout, exe="zibber.exe"):
        """Polls snapshots until condition(snapshot) gives a true value, and
        returns that value; fails with `what` at the deadline."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            last = self.snapshot(exe)
            value = condition(last)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"timed out after {timeout} s waiting for {what}; last seen: {last.windows}")
            time.sleep(0.1)

    # --- Input -------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, stdin=subprocess.DEVNULL)

    def pointer(self):
        """Where the X pointer is now."""
        out = subprocess.run(
            ["xdotool", "getmouselocation", "--shell"], check=True, stdin=subprocess.DEVNULL, capture_output=True, text=True
        ).stdout
        at = dict(line.split("=", 1) for line in out.split())
        return int(at["X"]), int(at["Y"])

    def move(self, x, y):
        x, y = int(round(x)), int(round(y))
        # A synchronous move to where the pointer already is would wait for a
        # motion that never comes.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        time.sleep(SETTLE_AFTER_MOVE)

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1, repeat=1):
        self.log(f"click {button} x{repeat} at ({x:.0f}, {y:.0f})")
        self.move(x, y)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def wheel(self, x, y, notches):
        """Turns the wheel over (x, y): positive notches away from the user."""
        self.log(f"wheel {notches:+d} at ({x:.0f}, {y:.0f})")
        self.move(x, y)
        button = 4 if notches > 0 else 5
        for _ in range(abs(notches)):
            self.xdotool("click", button)
            time.sleep(0.05)

    def chord(self, keys, hold=0.12):
        """Holds a key chord (like "ctrl+shift+d") long enough for a frame to
        see it, then lets go."""
        self.log(f"keys {keys}")
        self.xdotool("keydown", keys)
        time.sleep(hold)
        self.xdotool("keyup", keys)

    def drag(self, path, step_delay=0.01, release=True):
        """Presses at path[0], moves through the rest, and (unless told not
        to) releases at once after the last point: a throw when the points run
        fast. A point (x, y, pause) rests there for pause seconds."""
        self.log(f"drag {path}")
        first = path[0]
        self.move(first[0], first[1])
        self.press(1)
        time.sleep(0.05)
        args = []
        for p in path[1:]:
            args += ["mousemove", int(round(p[0])), int(round(p[1])), "sleep", step_delay]
            if len(p) > 2 and p[2] > 0:
                args += ["sleep", p[2]]
        if release:
            args += ["mouseup", 1]
        if args:
            self.xdotool(*args)

    # --- The screen ------------------------------------------------------------

    def screenshot(self, name):
        """Saves the whole screen as NN-name.png in the folder and returns it."""
        self.shots += 1
        path = self.path(f"{self.shots:02d}-{name}.png")
        subprocess.run(
            ["import", "-window", "root", "-depth", "8", f"png24:{path}"],
            check=True,
            stdin=subprocess.DEVNULL,
        )
        self.log(f"screenshot {path}")
        return Image.read_png(path)


class Recording:
    """Samples taken by a background probe; `samples()` waits for them."""

    def __init__(self, session, proc, target, timeout):
        self.session = session
        self.proc = proc
        self.target = target
        self.timeout = timeout

    def samples(self):
        d = self.session._read_probe(self.proc, self.target, self.timeout)
        return [Snapshot(s, tuple(d["workArea"]), d["dpi"]) for s in d["samples"]]


# --- Helpers shared by scenarios ------------------------------------------------


def dpi_scale(snapshot):
    return (snapshot.dpi or 96) / 96


def check_ball_window(w, scale):
    """The window properties every ball window has."""
    check(w.cls == BALL_CLASS, f"{w}: class {w.cls!r}")
    check(w.title == BALL_TITLE, f"{w}: title {w.title!r}")
    check(w.ex_style == BALL_EX_STYLE, f"{w}: extended style {w.ex_style:#x}, not {BALL_EX_STYLE:#x}")
    check(w.style & WS_POPUP, f"{w}: style {w.style:#x} is not a popup")
    check(w.width == w.height, f"{w}: not square")
    check(w.width % 2 == 0, f"{w}: odd size {w.width}")
    lo, hi = size_range(scale)
    check(lo <= w.width <= hi, f"{w}: size {w.width} outside {lo}..{hi} at scale {scale}")


def resting_on_bottom(w, work_area, scale):
    """Whether the window's disc touches the work area's bottom: the window
    reaches below it by its transparent margin, about 6*scale."""
    below = w.bottom - work_area[3]
    return abs(below - 6 * scale) <= 1


def wait_until_still(session, count, timeout, settle=0.6, condition=None):
    """Waits until `count` balls keep their rectangles unchanged for `settle`
    seconds (and satisfy condition(snapshot) if given); returns that snapshot."""
    state = {"rects": None, "since": None}

    def still(s):
        balls = s.balls
        if len(balls) != count:
            state["rects"] = None
            return None
        rects = [(b.hwnd, b.rect) for b in balls]
        now = time.monotonic()
        if rects != state["rects"]:
            state["rects"], state["since"] = rects, now
            return None
        if now - state["since"] < settle:
            return None
        if condition and not condition(s):
            return None
        return s

    return session.wait_for(f"{count} balls at rest", still, timeout)
