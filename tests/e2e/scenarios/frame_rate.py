"""The frame rate a user sees under Wine, for the toy built to measure its
frame (it appends a line of counts to the file ZIBBER_FRAME_STATS names, once
a second). The balls are brought to each count through the menu ("Add 20",
then "Add 5" and "New ball" for the rest), every ball is thrown with "Shake
all", and the counts of the next seconds are summed. The menu is opened and
clicked by messages from the probe rather than by the pointer: with hundreds
of balls moving, a ball under the pointer does not stay there. Run by
scripts/frame-rate.sh, which prints the table this writes."""

import json
import os
import time

from zibber_e2e import Failure, check
from menu import ADD_5, ITEMS, NEW_BALL, menus

ADD_20 = 18
SHAKE_ALL = 14
WM_RBUTTONUP = 0x0205
WM_LBUTTONUP = 0x0202
# The seconds after "Shake all" that are not counted (the throw itself, and
# a report that began before it) and those that are.
SETTLE = 1.5
MEASURE = 5


def counts():
    return [int(n) for n in os.environ.get("ZIBBER_FRAME_COUNTS", "3,100,250,500").split(",")]


class Reports:
    """The lines the toy appended to its counts file."""

    def __init__(self, path):
        self.path = path

    def all(self):
        try:
            with open(self.path) as f:
                return [json.loads(line) for line in f if line.strip().endswith("}")]
        except OSError:
            return []

    def after(self, start, timeout):
        """The next report begun after `start` lines, waiting for it."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.all()
            if len(lines) > start:
                return lines[start]
            if time.monotonic() > deadline:
                raise Failure(f"no report of the frame within {timeout} s")
            time.sleep(0.1)

    def balls(self, timeout=30):
        return self.after(len(self.all()), timeout)["balls"]


def start_measured(session):
    """Starts the measuring build with its reports going to a fresh file of
    the session; returns the toy and its reports once its three balls show."""
    path = session.path("frame-stats.jsonl")
    if os.path.exists(path):
        os.remove(path)
    os.environ["ZIBBER_FRAME_STATS"] = session._windows_path(path)
    toy = session.start_toy()
    session.wait_for("three ball windows", lambda s: len(s.balls) == 3 and s, 60)
    return toy, Reports(path)


def command(session, item):
    """Opens the menu on a ball and carries out `item` there, by the
    messages that a click on the ball and one on the item would end with."""
    ball = session.snapshot().balls[0]
    session.send(ball.hwnd, WM_RBUTTONUP)
    m = session.wait_for("the menu window", lambda s: len(menus(s)) == 1 and menus(s)[0], 20)
    x, y, w, h = ITEMS[item]
    session.send(m.hwnd, WM_LBUTTONUP, 0, ((y + h // 2) << 16) | (x + w // 2))
    session.wait_for("the menu to close", lambda s: not menus(s) and s, 20)


def bring_to(session, reports, target):
    while True:
        n = reports.balls()
        check(n <= target, f"{n} balls, more than {target}")
        if n == target:
            return
        step = ADD_20 if target - n >= 20 else ADD_5 if target - n >= 5 else NEW_BALL
        command(session, step)


def summed(lines):
    keys = ("ms", "frames", "frameMs", "drawMs", "draws", "presentMs", "presents", "moveMs", "moves")
    return {k: sum(line[k] for line in lines) for k in keys}


def row(balls, s):
    frames = max(s["frames"], 1)
    own = s["frameMs"] - s["drawMs"] - s["presentMs"] - s["moveMs"]
    return {
        "balls": balls,
        "seconds": s["ms"] / 1000,
        "fps": s["frames"] / (s["ms"] / 1000),
        "ownMs": own / frames,
        "drawMs": s["drawMs"] / frames,
        "presentMs": s["presentMs"] / frames,
        "moveMs": s["moveMs"] / frames,
        "outsideMs": (s["ms"] - s["frameMs"]) / frames,
        "movesPerFrame": s["moves"] / frames,
        "msPerMove": s["moveMs"] / s["moves"] if s["moves"] else 0,
        "presentsPerFrame": s["presents"] / frames,
        "msPerPresent": s["presentMs"] / s["presents"] if s["presents"] else 0,
    }


def frame_rate(session):
    toy, reports = start_measured(session)
    rows = []
    for target in counts():
        bring_to(session, reports, target)
        command(session, SHAKE_ALL)
        time.sleep(SETTLE)
        first = len(reports.all())
        lines = []
        begun = time.monotonic()
        while time.monotonic() - begun < MEASURE or not lines:
            lines.append(reports.after(first + len(lines), 60))
        check(all(line["balls"] == target for line in lines), f"the count left {target} while measuring")
        r = row(target, summed(lines))
        session.log(json.dumps(r))
        rows.append(r)
        check(toy.running(), "the toy ended")
    with open(session.path("frame-rate.json"), "w") as f:
        json.dump(rows, f, indent=1)


def reports_each_second(session):
    """The measuring build reports once a second, and its counts add up: the
    phases lie within the frames, the frames within the wall time; the balls
    falling at the start are moved and, once at rest, no longer are."""
    _, reports = start_measured(session)
    lines = [reports.after(i, 30) for i in range(3)]
    # The balls come to rest within a few seconds.
    lines += [reports.after(15, 60)]
    for line in lines:
        session.log(json.dumps(line))
        check(line["balls"] == 3, f"{line['balls']} balls reported")
        check(1000 <= line["ms"] < 5000, f"a report after {line['ms']} ms")
        check(line["frames"] > 0, "no frames counted")
        phases = line["drawMs"] + line["presentMs"] + line["moveMs"]
        check(0 <= phases <= line["frameMs"] <= line["ms"], f"the counts do not add up: {line}")
        check(line["draws"] == line["presents"], f"draws and presents differ: {line}")
    check(any(line["moves"] > 0 for line in lines[:3]), "no window moved while the balls fell")
    check(lines[-1]["moves"] in (0, 3), f"windows moved at rest: {lines[-1]}")
