"""The right-click menu, seen from outside: where it opens, what it shows, how
it follows the mouse, what its items do to the balls, the ways it closes, and
quitting through it with the desktop icons going home."""

import json
import math
import os
import time

from zibber_e2e import (
    check,
    dpi_scale,
    resting_on_bottom,
    wait_until_still,
)
from balls import soft_rim_pixels, start_settled

WM_MBUTTONUP = 0x0208

# Balls thrown about by a command take a while to come to rest again.
SETTLE_TIMEOUT = 30

MENU_CLASS = "ZibberMenu"
MENU_TITLE = "Zibber Menu"
MENU_EX_STYLE = 0x80088  # layered | tool window | top-most

# The menu at 96 DPI: a 188 x 518 panel 6 px in from the window's edges, and
# its cells (left, top, width, height) in window pixels by command id.
PAD = 6
PANEL_W, PANEL_H = 188, 518
MENU_W, MENU_H = 200, 530
ITEMS = {
    1: (14, 116, 84, 22),  # New ball
    2: (101, 116, 85, 22),  # Add 5
    17: (14, 141, 84, 22),  # Clone
    18: (101, 141, 85, 22),  # Add 20
    3: (14, 166, 84, 22),  # Smaller
    4: (101, 166, 85, 22),  # Bigger
    5: (14, 191, 84, 22),  # Style
    6: (101, 191, 85, 22),  # Recolor
    7: (14, 238, 32, 36),  # gravity down
    8: (49, 238, 32, 36),  # gravity up
    9: (84, 238, 32, 36),  # gravity left
    10: (119, 238, 32, 36),  # gravity right
    11: (154, 238, 32, 36),  # zero gravity
    12: (14, 287, 84, 22),  # Magnet
    13: (101, 287, 85, 22),  # Collide
    19: (14, 312, 84, 22),  # Bouncy
    20: (101, 312, 85, 22),  # Slow-mo
    21: (14, 337, 84, 22),  # Freeze
    22: (101, 337, 85, 22),  # Wind
    23: (14, 362, 172, 22),  # Desktop icons
    25: (14, 387, 172, 22),  # Dither balls
    14: (14, 412, 172, 22),  # Shake all
    15: (14, 447, 84, 22),  # Pop ball
    16: (101, 447, 85, 22),  # Pop others
    24: (14, 472, 172, 22),  # Quit
}
NEW_BALL, ADD_5, BIGGER, SMALLER = 1, 2, 4, 3
DITHER_BALLS = 25
GRAVITY_DOWN, GRAVITY_UP, GRAVITY_LEFT = 7, 8, 9
FREEZE, POP_BALL, POP_OTHERS, QUIT = 21, 15, 16, 24
TITLE = (14, 14, 172, 33)
STATUS = (14, 497, 172, 19)

# Text colours as the painter asks for them.
TEXT_TITLE = (255, 240, 90)
TEXT_INK = (22, 18, 62)
TEXT_STATUS = (140, 255, 220)


def menus(snapshot):
    return snapshot.of_class(MENU_CLASS)


def check_menu_window(m):
    check(m.title == MENU_TITLE, f"{m}: title {m.title!r}")
    check(m.ex_style == MENU_EX_STYLE, f"{m}: extended style {m.ex_style:#x}")
    check((m.width, m.height) == (MENU_W, MENU_H), f"{m}: {m.width} x {m.height}, not {MENU_W} x {MENU_H}")


def expected_corner(cursor, work_area):
    """Where the window goes for a cursor: the panel's corner at the cursor,
    opening to the left past the right edge, lifted onto the bottom edge."""
    x, y = cursor
    l, t, r, b = work_area
    left, top = x - PAD, y - PAD
    if left + MENU_W - PAD > r:
        left = x - MENU_W + PAD
    if top + MENU_H - PAD > b:
        top = b - MENU_H + PAD
    return max(left, l - PAD), max(top, t - PAD)


def open_menu(session, x, y, replacing=None):
    """Right-clicks at (x, y) and returns the one menu window that opens."""
    session.click(x, y, button=3)

    def opened(s):
        ms = menus(s)
        return len(ms) == 1 and (replacing is None or ms[0].hwnd != replacing.hwnd) and ms[0]

    m = session.wait_for("the menu window", opened, 10)
    check_menu_window(m)
    return m


def wait_closed(session, what):
    session.wait_for(f"the menu to close on {what}", lambda s: not menus(s) and s, 10)


def item_centre(m, item):
    x, y, w, h = ITEMS[item]
    return m.left + x + w // 2, m.top + y + h // 2


def click_item(session, m, item):
    session.click(*item_centre(m, item))


def still_open(session, m):
    """The same menu window is still the only one."""
    time.sleep(0.3)
    ms = menus(session.snapshot())
    check([w.hwnd for w in ms] == [m.hwnd], f"expected the menu {m} to stay open, saw {ms}")


def crop(image, m, cell):
    x, y, w, h = cell
    return [p for _, _, p in image.pixels((m.left + x, m.top + y, m.left + x + w, m.top + y + h))]


def count_colour(pixels, colour):
    return sum(1 for p in pixels if p == colour)


def carry(session, ball, x, y):
    """Carries a ball by its centre to (x, y) and lets go there without speed."""
    cx, cy = ball.centre
    session.drag([(cx, cy), (cx, cy - 60), ((cx + x) / 2, (cy + y) / 2), (x, y, 0.4)], step_delay=0.05)
    time.sleep(0.4)  # for the toy to take the release where it happened


def ball_at(snapshot, x, y, slack=8):
    for b in snapshot.balls:
        cx, cy = b.centre
        if abs(cx - x) <= slack and abs(cy - y) <= slack:
            return b
    return None


def rects(snapshot):
    return {b.hwnd: b.rect for b in snapshot.balls}


def unchanged(before, after, slack=2):
    """The same balls at the same sizes, each within `slack` pixels of where it
    was: a ball at rest may still roll out its last pixel or two."""
    a, b = rects(before), rects(after)
    if a.keys() != b.keys():
        return False
    for h, (l, t, r, bt) in a.items():
        l2, t2, r2, b2 = b[h]
        if r - l != r2 - l2 or bt - t != b2 - t2 or abs(l - l2) > slack or abs(t - t2) > slack:
            return False
    return True


def start_at_96(session, count=3):
    toy, rest, _ = start_settled(session, count)
    check(dpi_scale(rest) == 1, f"these scenarios expect 96 DPI, the display has {rest.dpi}")
    return toy, rest


# --- Scenarios -------------------------------------------------------------------


def opens_at_cursor(session):
    """A right click on a ball opens one menu window with the panel's corner at
    the cursor; on the floor it is lifted onto the bottom edge, near the right
    edge it opens to the left. Its texts show over the painted panel."""
    toy, rest = start_at_96(session)
    wa = rest.work_area
    # The balls start at random places; the leftmost one nearly always
    # leaves the panel room to open to the right of the cursor.
    ball = min(rest.balls, key=lambda b: b.left)
    cx, cy = (round(c) for c in ball.centre)
    m = open_menu(session, cx, cy)
    check((m.left, m.top) == expected_corner((cx, cy), wa), f"{m} for a click at ({cx}, {cy}) on {wa}")
    check(m.top + MENU_H - PAD == wa[3], f"{m}: the panel is not lifted onto the bottom edge")
    if cx + PANEL_W <= wa[2]:
        check(m.left == cx - PAD, f"{m}: the panel's left edge is not at the cursor")
    else:
        check(m.left + MENU_W - PAD == cx, f"{m}: did not open to the left of the cursor")

    shot = session.screenshot("menu-open-on-the-floor")
    title, status = crop(shot, m, TITLE), crop(shot, m, STATUS)
    check(count_colour(title, TEXT_TITLE) > 20, "no title text in the title banner")
    check(count_colour(status, TEXT_STATUS) > 20, "no status text in the status bar")
    for item in (NEW_BALL, ADD_5, QUIT):
        ink = count_colour(crop(shot, m, ITEMS[item]), TEXT_INK if item != QUIT else (170, 0, 40))
        check(ink > 10, f"no label text on item {item}")

    # Frozen balls stay where they are put: one in the middle of the screen,
    # one near the right edge.
    click_item(session, m, FREEZE)
    still_open(session, m)
    session.chord("Escape", hold=0.05)
    wait_closed(session, "Escape")

    for target in ((wa[0] + wa[2]) // 2, 200), (wa[2] - 80, 150):
        s = session.snapshot()
        ball = sorted(s.balls, key=lambda b: b.top)[-1]
        carry(session, ball, *target)
        s = session.wait_for(f"a ball held still at {target}", lambda s: ball_at(s, *target) and s, 10)
        m = open_menu(session, *target)
        want = expected_corner(target, wa)
        check((m.left, m.top) == want, f"{m} for a click at {target}: expected the corner at {want}")
        if target[0] + PANEL_W > wa[2]:
            check(m.left + MENU_W - PAD == target[0], f"{m}: did not open to the left of the cursor")
        else:
            check((m.left + PAD, m.top + PAD) == target, f"{m}: the panel's corner is not at the cursor")
        session.screenshot(f"menu-at-{target[0]}-{target[1]}")
        session.chord("Escape", hold=0.05)
        wait_closed(session, "Escape")
    check(toy.running(), "the toy ended")


def hover_status(session):
    """Hovering an item shows its hint in the status bar; leaving it for a
    decorative part of the panel brings the ball count back."""
    toy, rest = start_at_96(session)
    ball = sorted(rest.balls, key=lambda b: b.left)[1]
    m = open_menu(session, *ball.centre)
    session.move(m.left + TITLE[0] + 20, m.top + TITLE[1] + 10)
    idle = crop(session.screenshot("status-idle"), m, STATUS)
    session.move(*item_centre(m, NEW_BALL))
    shot = session.screenshot("status-hover-new-ball")
    hint = crop(shot, m, STATUS)
    check(hint != idle, "the status bar did not change over New ball")
    check(count_colour(hint, TEXT_STATUS) > 20, "no hint text in the status bar")
    check(count_colour(crop(shot, m, ITEMS[NEW_BALL]), (255, 255, 255)) > 20, "New ball is not lit as hovered")
    session.move(m.left + TITLE[0] + 20, m.top + TITLE[1] + 10)
    back = crop(session.screenshot("status-idle-again"), m, STATUS)
    check(back == idle, "the status bar did not go back to the ball count")
    check(len(menus(session.snapshot())) == 1, "the menu closed")
    check(toy.running(), "the toy ended")


def add_bigger_pop_others(session):
    """Add 5 adds five ball windows and closes the menu; Bigger grows the
    clicked ball and leaves the menu open; Pop others leaves only that ball."""
    toy, rest = start_at_96(session)
    ball = sorted(rest.balls, key=lambda b: b.left)[1]
    m = open_menu(session, *ball.centre)
    click_item(session, m, ADD_5)
    wait_closed(session, "Add 5")
    session.wait_for("eight ball windows", lambda s: len(s.balls) == 8 and s, 10)
    rest = wait_until_still(session, 8, SETTLE_TIMEOUT)

    ball = max(rest.balls, key=lambda b: b.top)  # well inside the pile's bottom row
    m = open_menu(session, *ball.centre)
    click_item(session, m, BIGGER)
    grown = session.wait_for(
        "the clicked ball to grow", lambda s: s.ball(ball.hwnd) and s.ball(ball.hwnd).width > ball.width and s, 10
    )
    bigger = grown.ball(ball.hwnd)
    # A quarter more radius: the window grows by about half the old radius.
    r = (ball.width - 12) / 2
    check(abs((bigger.width - ball.width) - r / 2) <= 2, f"{ball} became {bigger}: not a quarter more radius")
    check(len(grown.balls) == 8, "Bigger changed the number of balls")
    still_open(session, m)
    session.screenshot("bigger-menu-still-open")

    click_item(session, m, POP_OTHERS)
    wait_closed(session, "Pop others")
    left = session.wait_for("one ball left", lambda s: len(s.balls) == 1 and s, 10)
    check(left.balls[0].hwnd == ball.hwnd, f"the ball left is {left.balls[0]}, not the clicked {ball}")
    check(toy.running(), "the toy ended with a ball left")


def gravity_and_freeze(session):
    """Gravity up sends the balls to the top of the screen, and Freeze stops
    them in mid-flight until it is switched off; gravity left sends them to
    the left edge."""
    toy, rest = start_at_96(session)
    wa = rest.work_area
    ball = sorted(rest.balls, key=lambda b: b.left)[0]
    m = open_menu(session, *ball.centre)
    click_item(session, m, GRAVITY_UP)
    click_item(session, m, FREEZE)
    frozen = session.snapshot()
    time.sleep(0.8)
    later = session.snapshot()
    check(rects(frozen) == rects(later), f"frozen balls moved: {frozen.balls} then {later.balls}")
    on_floor = [b for b in later.balls if resting_on_bottom(b, wa, 1)]
    on_top = [b for b in later.balls if abs(b.top - (wa[1] - 6)) <= 1]
    check(len(on_floor) + len(on_top) < len(later.balls), f"no ball frozen in mid-flight: {later.balls}")
    session.screenshot("frozen-in-mid-flight")
    click_item(session, m, FREEZE)
    still_open(session, m)
    session.chord("Escape", hold=0.05)
    wait_closed(session, "Escape")
    top = wait_until_still(
        session, 3, SETTLE_TIMEOUT, condition=lambda s: all(abs(b.top - (s.work_area[1] - 6)) <= 1 for b in s.balls)
    )
    session.screenshot("balls-on-the-ceiling")

    ball = top.balls[0]
    m = open_menu(session, *ball.centre)
    click_item(session, m, GRAVITY_LEFT)
    still_open(session, m)
    session.chord("Escape", hold=0.05)
    wait_closed(session, "Escape")
    wait_until_still(
        session,
        3,
        SETTLE_TIMEOUT,
        condition=lambda s: min(b.left for b in s.balls) - (s.work_area[0] - 6) in (-1, 0, 1)
        and all(b.left < s.work_area[0] + 400 for b in s.balls),
    )
    session.screenshot("balls-on-the-left")
    check(toy.running(), "the toy ended")


def closing(session):
    """Escape, a press outside the panel (in its shadow, or on another ball),
    another window taking the foreground and Alt+F4 each close the menu; a right
    click on another ball while a menu is open replaces it, and there are
    never two menu windows."""
    toy, rest = start_at_96(session)
    balls = sorted(rest.balls, key=lambda b: b.left)

    m = open_menu(session, *balls[0].centre)
    session.chord("Escape", hold=0.05)
    wait_closed(session, "Escape")

    m = open_menu(session, *balls[0].centre)
    session.click(m.left + MENU_W - 3, m.top + 300)  # the shadow strip, right of the panel
    wait_closed(session, "a click in the shadow strip")

    m = open_menu(session, *balls[0].centre)
    session.click(*balls[2].centre)  # outside the panel, on another ball
    wait_closed(session, "a click outside the panel")

    m = open_menu(session, *balls[0].centre)
    session.activate_other_window(20, 20)
    wait_closed(session, "another window taking the foreground")

    m = open_menu(session, *balls[0].centre)
    session.chord("alt+F4")
    wait_closed(session, "Alt+F4")

    first = open_menu(session, *balls[0].centre)
    recording = session.record(samples=150, interval_ms=10)
    second = open_menu(session, *balls[2].centre, replacing=first)
    samples = recording.samples()
    most = max(len(menus(s)) for s in samples)
    check(most == 1, f"saw {most} menu windows at once")
    check(second.left == round(balls[2].centre[0]) - PAD or second.left + MENU_W - PAD == round(balls[2].centre[0]),
          f"the second menu {second} is not at the second click")
    session.chord("Escape", hold=0.05)
    wait_closed(session, "Escape")
    check(len(session.snapshot().balls) == 3, "closing the menu changed the balls")
    check(toy.running(), "the toy ended")


def dither_hotkey_in_menu(session):
    """Ctrl+Shift+D while the menu has the focus switches the dither once
    (the menu's own D key and the hotkey are the same press): the balls the
    menu leaves in view lose their dithered rims and get them back on the
    second press, the menu's Dither switch follows, and the menu stays open."""
    toy, rest = start_at_96(session)
    balls = sorted(rest.balls, key=lambda b: b.left)
    m = open_menu(session, *balls[0].centre)
    ml, mt, mr, mb = m.left, m.top, m.left + MENU_W, m.top + MENU_H
    seen = [b for b in balls if b.rect[2] <= ml or b.rect[0] >= mr or b.rect[3] <= mt or b.rect[1] >= mb]
    check(seen, f"the menu {m} hides every ball")
    rims = sum(2 * math.pi * (b.width / 2 - 6) for b in seen)

    def soft(image):
        return sum(soft_rim_pixels(image, b, 1) for b in seen)

    switch_on = crop(session.screenshot("menu-open-dithered"), m, ITEMS[DITHER_BALLS])
    for press, want_soft in (("first", True), ("second", False)):
        session.chord("ctrl+shift+d")
        deadline = time.monotonic() + 5
        while True:
            shot = session.screenshot(f"menu-hotkey-{press}")
            smooth = soft(shot)
            if (smooth > 0.5 * rims) == want_soft or time.monotonic() > deadline:
                break
        # A second toggle, had one come, would follow within a frame or two.
        time.sleep(0.3)
        shot = session.screenshot(f"menu-hotkey-{press}-settled")
        smooth = soft(shot)
        session.log(f"after the {press} Ctrl+Shift+D: {smooth} soft rim pixels (rims {rims:.0f} px)")
        if want_soft:
            check(smooth > 0.5 * rims, f"only {smooth} soft rim pixels after the {press} Ctrl+Shift+D")
            switch = crop(shot, m, ITEMS[DITHER_BALLS])
            check(switch != switch_on, "the menu's Dither switch did not change")
        else:
            check(smooth == 0, f"{smooth} soft rim pixels after the {press} Ctrl+Shift+D")
            check(crop(shot, m, ITEMS[DITHER_BALLS]) == switch_on, "the Dither switch did not come back")
        still_open(session, m)
    check(toy.running(), "the toy ended")


def popped_target(session):
    """The ball the menu was opened on is popped while the menu is open; then
    Bigger does nothing to any ball and Pop ball pops nothing."""
    toy, rest = start_at_96(session)
    target = sorted(rest.balls, key=lambda b: b.left)[1]
    m = open_menu(session, *target.centre)
    # The menu holds the mouse, so the middle click reaches the ball's window
    # as its message.
    session.send(target.hwnd, WM_MBUTTONUP)
    before = session.wait_for("the target popped", lambda s: len(s.balls) == 2 and s, 10)
    check(target.hwnd not in rects(before), "the target's window is still there")
    still_open(session, m)
    click_item(session, m, BIGGER)
    still_open(session, m)
    click_item(session, m, SMALLER)
    still_open(session, m)
    after = session.snapshot()
    check(unchanged(before, after), f"the balls changed: {before.balls} then {after.balls}")
    click_item(session, m, POP_BALL)
    wait_closed(session, "Pop ball")
    time.sleep(0.5)
    check(len(session.snapshot().balls) == 2, "Pop ball popped another ball")
    check(toy.running(), "the toy ended")


class DesktopFixture:
    """The program that plays the desktop shell with a real list view."""

    def __init__(self, session, *args):
        self.session = session
        self.dir = session.path("desktop")
        os.makedirs(self.dir, exist_ok=True)
        exe = os.path.join(os.path.dirname(session.exe), "desktop-fixture.exe")
        session.log(f"desktop fixture {' '.join(args)}")
        self.proc = session._wine([exe, "--dir", "Z:" + self.dir] + list(args), "desktop-fixture.txt")
        self.ready = self._wait_json("ready.json", 60)
        self.seq = self.ready["seq"]

    def _wait_json(self, name, timeout):
        path = os.path.join(self.dir, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            check(time.monotonic() < deadline, f"the desktop fixture wrote no {name}")
            time.sleep(0.05)
        with open(path) as f:
            return json.load(f)

    def report(self):
        command = os.path.join(self.dir, "command")
        with open(command + ".tmp", "w") as f:
            f.write("report\n")
        os.replace(command + ".tmp", command)
        deadline = time.monotonic() + 20
        while os.path.exists(command):
            check(time.monotonic() < deadline, "the desktop fixture did not answer")
            time.sleep(0.05)
        r = self._wait_json("report.json", 5)
        check(r["seq"] > self.seq, "no fresh report from the desktop fixture")
        self.seq = r["seq"]
        return r

    @staticmethod
    def items(report):
        return [(i["x"], i["y"]) for i in report["items"]]

    def stop(self):
        if self.proc.poll() is None:
            with open(os.path.join(self.dir, "command"), "w") as f:
                f.write("quit\n")
            try:
                self.proc.wait(timeout=10)
            except Exception:
                self.proc.kill()


def quit_puts_icons_home(session):
    """Quit ends the toy with exit code 0, and every desktop icon the balls
    knocked about is back home with the list view's styles restored."""
    desk = DesktopFixture(session, "--items", "16", "--bottom", "4")
    try:
        homes = desk.items(desk.ready)
        toy = session.start_toy()
        session.wait_for("three ball windows", lambda s: len(s.balls) == 3 and s, 30)
        deadline = time.monotonic() + 20
        while desk.items(desk.report()) == homes:
            check(time.monotonic() < deadline, "no icon moved while the balls fell")
            time.sleep(0.3)
        rest = wait_until_still(session, 3, SETTLE_TIMEOUT)
        session.screenshot("balls-among-icons")
        ball = sorted(rest.balls, key=lambda b: b.left)[1]
        m = open_menu(session, *ball.centre)
        click_item(session, m, QUIT)
        code = toy.wait_exit(15)
        check(code is not None, "the toy did not end on Quit")
        check(code == 0, f"the toy ended with exit code {code}")
        report = desk.report()
        check(desk.items(report) == homes, f"not every icon is home: {desk.items(report)} against {homes}")
        check(report["autoArrange"] and report["snapToGrid"], "the list view's styles are not restored")
    finally:
        desk.stop()


def layout_at(scale):
    """The menu's geometry at a display scale, as the layout computes it: the
    window size, the Dither balls item and the status bar (left, top, width,
    height in window pixels), and the right edge of the status text's
    rectangle, which ends 8 layout units short of the bar's."""
    s = 0.62 * scale

    def r(k):
        return math.floor(k * s + 0.5)

    pad, pw, inset, gap, row_h = r(10), r(304), r(13), r(5), r(36)
    pitch = row_h + gap
    y2 = pad + inset + r(54) + r(7) + r(96) + r(8)
    y5 = y2 + 4 * pitch + r(11) + gap + r(20)
    y7 = y5 + r(58) + gap + r(11) + gap
    y10 = y7 + 6 * pitch + r(11) + gap
    y11 = y10 + 2 * pitch
    left, cw = pad + inset, pw - 2 * inset
    ph = y11 + r(30) + inset - pad
    status = (left, y11, cw, r(30))
    return {
        "size": (math.ceil(2 * pad + pw), math.ceil(2 * pad + ph)),
        "new_ball": (left, y2, (cw - gap) // 2, row_h),
        "dither": (left, y7 + 4 * pitch, cw, row_h),
        "status": status,
        "text_right": int(left + cw - 8 * s),
    }


def status_ink(image, m, status):
    """The status text's pixels on a screenshot: those in the text colour,
    and those right of the first of them that the text's edges have lit (the
    bar is dark blue, and its ball lies left of the text)."""
    x, y, w, h = status
    bar = list(image.pixels((m.left + x, m.top + y, m.left + x + w, m.top + y + h)))
    core = [px for px, _, p in bar if p == TEXT_STATUS]
    if not core:
        return []
    start = min(core)
    return [(px, py) for px, py, p in bar if px >= start and p[1] >= 100 and p[1] > p[0]]


def dither_hint_whole(session):
    """Hovering Dither balls shows its whole hint, "Retro dithered balls
    (Ctrl+Shift+D)", in the status bar: the text, which at the label font's
    own width is wider than its rectangle, ends inside it, and is drawn no
    smaller than a hint that fits ("Drop a brand new ball!")."""
    toy, rest, _ = start_settled(session)
    scale = dpi_scale(rest)
    geo = layout_at(scale)
    ball = min(rest.balls, key=lambda b: b.left)
    session.click(*ball.centre, button=3)
    m = session.wait_for("the menu window", lambda s: len(menus(s)) == 1 and menus(s)[0], 10)
    check((m.width, m.height) == geo["size"], f"{m}: not {geo['size'][0]} x {geo['size'][1]} at scale {scale}")

    def hover(cell, name):
        x, y, w, h = cell
        session.move(m.left + x + w // 2, m.top + y + h // 2)
        time.sleep(0.2)
        return status_ink(session.screenshot(name), m, geo["status"])

    fits = hover(geo["new_ball"], "status-new-ball-hint")
    hint = hover(geo["dither"], "status-dither-hint")
    check(len(fits) > 20 and len(hint) > 20, f"no status text: {len(fits)} and {len(hint)} pixels")
    right = max(x for x, _ in hint) - m.left
    session.log(f"the dither hint's ink ends at x {right}; its rectangle at {geo['text_right']}")
    # A text cut at its rectangle runs into the last columns; a whole one
    # ends before them.
    check(right <= geo["text_right"] - 3, f"the dither hint runs to x {right}, into its rectangle's edge")

    def height(ink):
        return max(y for _, y in ink) - min(y for _, y in ink) + 1

    # Its brackets reach as high and as low as any letter of the other.
    check(height(hint) >= height(fits) - 1,
          f"the dither hint is {height(hint)} px tall, the New ball hint {height(fits)} px")
    check(len(menus(session.snapshot())) == 1, "the menu closed")
    check(toy.running(), "the toy ended")
