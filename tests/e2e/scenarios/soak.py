"""The soak: 500 balls among 256 desktop icons and random hand play for a
bounded time, while a probe checks that the toy keeps answering and samples
its memory; then Quit, with every icon home. Run by scripts/soak.sh."""

import os
import random
import time

from zibber_e2e import check
from menu import ADD_5, ITEMS, MENU_CLASS, QUIT, DesktopFixture, click_item, menus

WM_NULL = 0x0000
ADD_20 = 18
# Commands for random play: all but Quit, Pop others and the desktop switch
# (the icons stay connected for the final check).
LOOK_AGE = 1.5
# Adding the balls takes about two minutes here; far longer means the machine
# or the toy is too slow for the play to mean anything.
ADD_SECONDS = 900
PLAY_COMMANDS = [c for c in ITEMS if c not in (QUIT, 16, 23)]


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def onscreen(snapshot, x, y):
    """(x, y) moved into the work area, where the pointer can go."""
    left, top, right, bottom = snapshot.work_area
    return min(max(x, left), right - 1), min(max(y, top), bottom - 1)


def menu_on_a_ball(session, rng, tries=8):
    """Right-clicks a ball that kept its place between two looks (a moving
    one may be gone by the time the click lands) and returns the menu that
    opened, or None when every try missed."""
    for _ in range(tries):
        before = {b.hwnd: b.rect for b in session.snapshot().balls}
        after = session.snapshot()
        still = [b for b in after.balls if before.get(b.hwnd) == b.rect]
        if not still:
            continue
        session.click(*rng.choice(still).centre, button=3)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            ms = menus(session.snapshot())
            if len(ms) == 1:
                return ms[0]
            time.sleep(0.05)
    return None


def soak(session):
    seconds = int(os.environ.get("ZIBBER_SOAK_SECONDS", "240"))
    rng = random.Random(int(os.environ.get("ZIBBER_SOAK_SEED", "1")))
    # The fixture ends by itself after its --seconds: it must outlive the
    # adding, the play and the final report.
    desk = DesktopFixture(session, "--items", "256", "--grid", "0,0,60,50,24",
                          "--seconds", str(ADD_SECONDS + seconds + 300))
    try:
        homes = desk.items(desk.ready)
        toy = session.start_toy()
        session.wait_for("three ball windows", lambda s: len(s.balls) == 3 and s, 30)
        # Up to 500 balls through "Add 20", one menu at a time.
        adding = time.monotonic()
        while True:
            s = session.snapshot()
            check(len(s.balls) <= 500, f"{len(s.balls)} ball windows")
            if len(s.balls) >= 500:
                break
            check(time.monotonic() - adding < ADD_SECONDS,
                  f"only {len(s.balls)} balls after {ADD_SECONDS} s of adding")
            m = menu_on_a_ball(session, rng, tries=40)
            check(m is not None, "no menu opened on a resting ball")
            click_item(session, m, ADD_20 if len(s.balls) <= 480 else ADD_5)
            session.xdotool("key", "Escape")
            time.sleep(0.3)
        session.log("500 balls")

        samples = []  # (seconds since start, RSS in kB)
        answers = []  # ms the toy took to answer each probe
        start = time.monotonic()
        next_probe = start
        # Each look starts a Windows program, which costs the machine more
        # than the toy's own frame: the play acts on a look up to LOOK_AGE old.
        s, seen = None, 0.0
        while time.monotonic() - start < seconds:
            if s is None or time.monotonic() - seen > LOOK_AGE:
                s, seen = session.snapshot(), time.monotonic()
                check(len(s.balls) <= 500, f"{len(s.balls)} ball windows")
                check(len(s.of_class(MENU_CLASS)) <= 1, "two menu windows")
            if time.monotonic() >= next_probe and s.balls:
                r = session.send(rng.choice(s.balls).hwnd, WM_NULL, harmless=True)
                check(r["delivered"], f"the toy did not answer: {r}")
                answers.append(r["ms"])
                kb = rss_kb(toy.proc.pid)
                samples.append((time.monotonic() - start, kb))
                session.log(f"answered in {r['ms']} ms; RSS {kb} kB")
                next_probe = time.monotonic() + 3
            if not s.balls:
                break
            ball = rng.choice(s.balls)
            x, y = ball.centre
            act = rng.randrange(6)
            if act == 0:
                session.drag([(x, y), onscreen(s, x + rng.randint(-300, 300), y + rng.randint(-300, 100))], step_delay=0.01)
            elif act == 1:
                session.click(x, y, repeat=2)
            elif act == 2:
                session.wheel(x, y, rng.choice([-2, -1, 1, 2]))
            elif act == 3:
                m = menu_on_a_ball(session, rng)
                if m:
                    click_item(session, m, rng.choice(PLAY_COMMANDS))
                    session.xdotool("key", "Escape")
            elif act == 4:
                session.drag([(x, y), onscreen(s, x + rng.randint(-80, 80), y - rng.randint(50, 200))], step_delay=0.002)
            else:
                time.sleep(0.2)

        session.screenshot("after-play")
        slow = [ms for ms in answers if ms > 1000]
        session.log(f"answers: {len(answers)}, slowest {max(answers, default=0):.0f} ms")

        # Memory: after the first minute, no steady growth (the last third
        # within 10 % of the middle third).
        later = [kb for t, kb in samples if t >= 60 and kb]
        if len(later) >= 6:
            third = len(later) // 3
            middle = sum(later[third:2 * third]) / third
            last = sum(later[-third:]) / third
            session.log(f"RSS middle {middle:.0f} kB, last {last:.0f} kB")
            check(last <= middle * 1.10, f"memory grows: {middle:.0f} kB then {last:.0f} kB")

        s = session.snapshot()
        if s.balls:
            for _ in range(3):
                if not session.snapshot().of_class(MENU_CLASS):
                    break
                session.xdotool("key", "Escape")
                time.sleep(0.3)
            m = menu_on_a_ball(session, rng, tries=40)
            check(m is not None, "no menu opened on a resting ball to quit")
            click_item(session, m, QUIT)
        code = toy.wait_exit(30)
        check(code == 0, f"the toy ended with {code}")
        # The list view repaints what the balls uncovered a moment after they go.
        time.sleep(2)
        session.screenshot("after-quit")
        report = desk.report()
        check(desk.items(report) == homes, "not every icon is home after Quit")
        check(report["autoArrange"] and report["snapToGrid"], "the list view's styles are not restored")
        # Checked last, so that a slow machine still shows whether the rest held.
        check(not slow, f"{len(slow)} of {len(answers)} answers took over 1 s: {slow}")
        session.log(f"soak passed: {len(samples)} probes")
    finally:
        desk.stop()
