"""The moving picture at the top of the README: the real toy over the test
desktop, grabbed from the display while it plays. Not a test; run by
scripts/record.sh, which turns the grab into the picture.

The play: the three balls fall among a row of icons and settle, one is thrown
into the others, the icons fly, the menu opens on a ball and the mouse runs
down its items (the status bar names each), gravity up sends the balls to the
top and gravity down drops them onto the icons again, and Quit sends every
icon home."""

import json
import os
import signal
import subprocess
import time

from zibber_e2e import check, wait_until_still
from menu import GRAVITY_DOWN, GRAVITY_UP, QUIT, DesktopFixture, item_centre, open_menu

# Frames grabbed per second; record.sh keeps them all.
GRAB_FPS = 25
# How long the balls get to fall and settle before the throw, at most.
SETTLE_SECONDS = 3
ADD_20, MAGNET = 18, 12
HOVERED = [ADD_20, MAGNET]


class Grab:
    """ffmpeg grabbing the whole display, losslessly, until stopped."""

    def __init__(self, session, path):
        self.session = session
        self.path = path
        size = subprocess.run(["xdpyinfo"], capture_output=True, text=True, check=True).stdout
        dims = next(line.split()[1] for line in size.splitlines() if "dimensions:" in line)
        self.log = open(session.path("ffmpeg.txt"), "wb")
        self.proc = subprocess.Popen(
            ["ffmpeg", "-hide_banner", "-nostdin", "-y", "-f", "x11grab", "-draw_mouse", "1",
             "-framerate", str(GRAB_FPS), "-video_size", dims, "-i", os.environ["DISPLAY"],
             "-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0", path],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.started = time.monotonic()
        session.log(f"grab {dims} at {GRAB_FPS} fps into {path}")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()


def showreel(session):
    out = os.environ.get("ZIBBER_GRAB", session.path("grab.mkv"))
    marks = {}
    desk = DesktopFixture(session, "--items", "14", "--bottom", "4")
    grab = None
    try:
        homes = desk.items(desk.ready)
        grab = Grab(session, out)
        time.sleep(1.0)
        toy = session.start_toy()
        first = session.wait_for("three ball windows", lambda s: len(s.balls) == 3 and s, 30)
        marks["balls"] = time.monotonic() - grab.started
        session.log(f"balls at {marks['balls']:.2f} s of the grab")
        try:
            rest = wait_until_still(session, 3, SETTLE_SECONDS)
        except Exception:
            rest = session.snapshot()
        check(len(rest.balls) == 3, f"{len(rest.balls)} balls before the throw")

        # The throw: the leftmost ball, swung up and flung right, into the others.
        left = sorted(rest.balls, key=lambda b: b.left)[0]
        cx, cy = left.centre
        session.drag([(cx, cy), (cx + 20, cy - 120, 0.15), (cx + 80, cy - 200), (cx + 200, cy - 230),
                      (cx + 340, cy - 200)], step_delay=0.02)
        time.sleep(1.5)

        # The menu on the leftmost ball that keeps still, so that the panel,
        # opening to its right, hides as little of the play as it can.
        snap = session.snapshot()
        again = session.snapshot()
        before = {b.hwnd: b.rect for b in snap.balls}
        still = [b for b in again.balls if before.get(b.hwnd) == b.rect] or again.balls
        target = min(still, key=lambda b: b.left)
        m = open_menu(session, *target.centre)
        time.sleep(0.3)
        for item in HOVERED + [GRAVITY_UP]:
            session.move(*item_centre(m, item))
            time.sleep(0.4)
        session.click(*item_centre(m, GRAVITY_UP))
        time.sleep(1.0)
        session.click(*item_centre(m, GRAVITY_DOWN))
        time.sleep(1.6)
        session.move(*item_centre(m, QUIT))
        time.sleep(0.4)
        session.click(*item_centre(m, QUIT))
        code = toy.wait_exit(15)
        marks["quit"] = time.monotonic() - grab.started
        check(code == 0, f"the toy ended with exit code {code}")
        time.sleep(1.2)
        marks["end"] = time.monotonic() - grab.started
        report = desk.report()
        check(desk.items(report) == homes, "not every icon went home")
    finally:
        if grab:
            grab.stop()
        desk.stop()
        with open(session.path("marks.json"), "w") as f:
            json.dump(marks, f)
