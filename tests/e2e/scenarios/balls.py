"""Hand play on the balls, seen from outside: the windows the toy makes, the
fall to the floor, drag and throw, grabbing a falling ball, double click,
wheel, the dither hotkey, popping, bad input and a high-dpi display."""

import math
import time

from zibber_e2e import (
    WM_CANCELMODE,
    WM_CAPTURECHANGED,
    WM_LBUTTONUP,
    WM_MOUSEWHEEL,
    ball_size_for,
    check,
    check_ball_window,
    dpi_scale,
    resting_on_bottom,
    wait_until_still,
)

# From start to every ball lying still on the floor: the balls fly off at up
# to 1400 px/s and roll out with friction.
SETTLE_TIMEOUT = 20


def start_settled(session, count=3):
    """Starts the toy and waits until its balls lie still on the work area's
    bottom; returns the toy, that snapshot and a screenshot of it."""
    toy = session.start_toy()
    first = session.wait_for(f"{count} ball windows", lambda s: len(s.balls) == count and s, 30)
    scale = dpi_scale(first)
    for w in first.balls:
        check_ball_window(w, scale)
    started = time.monotonic()
    rest = wait_until_still(
        session,
        count,
        SETTLE_TIMEOUT,
        condition=lambda s: all(resting_on_bottom(b, s.work_area, scale) for b in s.balls),
    )
    session.log(f"at rest after {time.monotonic() - started:.1f} s: {rest.balls}")
    return toy, rest, session.screenshot("at-rest")


# A ball that has kept its place for the settle time may still be rolling out
# its last pixel or two: rolling speed falls by 0.35 per second.
ROLL_SLACK = 2


def near(a, b):
    """Two sightings of a resting ball at the same place, up to its last roll."""
    return abs(a.left - b.left) <= ROLL_SLACK and abs(a.top - b.top) <= ROLL_SLACK


def inside_work_area(w, work_area, scale):
    """The disc lies within the work area (the window may reach past it by its
    transparent margin)."""
    slack = 6 * scale + 1
    l, t, r, b = work_area
    return w.left >= l - slack and w.right <= r + slack and w.top >= t - slack and w.bottom <= b + slack


def radius_range(size, scale):
    """The radii that give a window of this side: 2r + 12*scale lies in
    [size - 1, size + 1)."""
    return (size - 1 - 12 * scale) / 2, (size + 1 - 12 * scale) / 2


def disc_pixels(image, w, inset=2):
    """The screen pixels of the ball's disc, `inset` pixels in from its rim."""
    cx, cy = w.centre
    r = w.width / 2 - 6 - inset
    out = []
    for x, y, p in image.pixels(w.rect):
        if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
            out.append(p)
    return out


# Channel values a dithered ball shows: levels 0, 0.25, 0.5, 0.75 and 1 at full opacity.
DITHER_LEVELS = {0, 63, 127, 191, 255}


def soft_rim_pixels(image, w, scale):
    """Pixels on the rim of the disc that are neither background nor one of
    the dithered levels: the anti-aliased edge of an undithered ball."""
    cx, cy = w.centre
    r = w.width / 2 - 6 * scale
    count = 0
    for x, y, p in image.pixels(w.rect):
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if r - 1.5 <= d <= r + 1.5 and p != (0, 0, 0) and not all(c in DITHER_LEVELS for c in p):
            count += 1
    return count


def roomiest_ball(snapshot):
    """The ball with the most free floor on both sides, and that room."""
    balls = sorted(snapshot.balls, key=lambda b: b.left)
    l, _, r, _ = snapshot.work_area
    best, room = None, -1
    for i, b in enumerate(balls):
        left_edge = balls[i - 1].right if i > 0 else l
        right_edge = balls[i + 1].left if i + 1 < len(balls) else r
        free = min(b.left - left_edge, right_edge - b.right)
        if free > room:
            best, room = b, free
    return best, room


def set_down(session, ball, x, count=3):
    """Carries a resting ball by its centre to floor position x (its centre)
    and lets it go without speed; returns the snapshot once all rest again."""
    cx, cy = ball.centre
    lift = cy - 120
    session.drag([(cx, cy), (cx, lift), ((cx + x) / 2, lift), (x, lift, 0.4)], step_delay=0.05)
    return wait_until_still(session, count, SETTLE_TIMEOUT)


# --- Scenarios ---------------------------------------------------------------------


def appear_and_rest(session):
    """Three ball windows appear and come to rest on the bottom of the work area."""
    toy, rest, shot = start_settled(session)
    scale = dpi_scale(rest)
    for b in rest.balls:
        check_ball_window(b, scale)
        check(resting_on_bottom(b, rest.work_area, scale), f"{b} does not rest on the bottom of {rest.work_area}")
        check(inside_work_area(b, rest.work_area, scale), f"{b} is outside {rest.work_area}")
    for b in rest.balls:
        # Some patterns are mostly dark, but the highlight and the lit side
        # always show.
        disc = disc_pixels(shot, b)
        lit = sum(1 for p in disc if max(p) > 60)
        check(lit > 0.1 * len(disc), f"{b}: only {lit} of {len(disc)} disc pixels show on screen")
    check(toy.running(), "the toy ended by itself")


def drag_and_throw(session):
    """Press, drag and release while moving: the ball follows the hand, then
    flies on in the throw's direction."""
    toy, rest, _ = start_settled(session)
    ball = sorted(rest.balls, key=lambda b: b.left)[1]
    cx, cy = ball.centre
    grip = (cx - ball.left, cy - ball.top)
    hold = (cx, cy - 250)
    direction = 1 if cx < (rest.work_area[0] + rest.work_area[2]) / 2 else -1
    swipe = [(hold[0] + direction * 30 * k, hold[1] - 12 * k) for k in range(1, 9)]

    recording = session.record(samples=250, interval_ms=10)
    session.drag([(cx, cy), (cx, cy - 125), (hold[0], hold[1], 0.4)] + swipe, step_delay=0.012)
    samples = recording.samples()
    session.screenshot("after-throw")

    # While held still, the ball sits at the grip point under the cursor.
    resting = [s for s in samples if s.left_button and s.cursor == (round(hold[0]), round(hold[1]))]
    check(resting, "the hand never rested; the drag did not happen as planned")
    # A frame or two after the hand stops, the ball has caught up with it.
    held = [s for s in resting if s.t >= resting[0].t + 60]
    check(len(held) >= 5, f"only {len(held)} samples while the hand rested; the drag did not happen as planned")
    for s in held:
        w = s.ball(ball.hwnd)
        check(w is not None, "the ball window vanished during the drag")
        offset = (s.cursor[0] - w.left, s.cursor[1] - w.top)
        check(
            abs(offset[0] - grip[0]) <= 1.5 and abs(offset[1] - grip[1]) <= 1.5,
            f"at {s.t:.0f} ms the ball is held at {offset}, not at its grip point {grip}",
        )

    # Released while moving: it flies on past the hand in the swipe's direction.
    pressed = next(i for i, s in enumerate(samples) if s.left_button)
    released = next((i for i in range(pressed, len(samples)) if not samples[i].left_button), None)
    check(released is not None, "the button was never seen released")
    at_release = samples[released].ball(ball.hwnd)
    later = [s for s in samples[released:] if s.t - samples[released].t >= 150]
    check(later, "the recording ended too early")
    flown = later[0].ball(ball.hwnd)
    dx = (flown.left - at_release.left) * direction
    session.log(f"released at {at_release.rect}, 150 ms later at {flown.rect}")
    check(dx > 40, f"150 ms after the release the ball moved {dx} px along the throw, expected it to fly on")
    check(flown.top < at_release.top + 5, f"the ball thrown upward dropped at once ({at_release} -> {flown})")
    check(toy.running(), "the toy ended")


def grab_while_falling(session):
    """A press on a falling ball stops it dead and holds it at the grip point."""
    toy, rest, _ = start_settled(session)
    ball = sorted(rest.balls, key=lambda b: b.left)[0]
    cx, cy = ball.centre
    top = rest.work_area[1] + 250

    recording = session.record(samples=220, interval_ms=10)
    # Lift it by its centre and let it go from rest; press again where it was
    # let go, before it has fallen far. The first press was far away, so the
    # second is no double click.
    session.drag([(cx, cy), (cx, (cy + top) / 2), (cx, top, 0.4)], step_delay=0.04)
    time.sleep(0.12)
    session.press(1)
    time.sleep(0.6)
    session.release(1)
    samples = recording.samples()
    session.screenshot("held-after-fall")

    downs = [i for i in range(1, len(samples)) if samples[i].left_button and not samples[i - 1].left_button]
    ups = [i for i in range(1, len(samples)) if not samples[i].left_button and samples[i - 1].left_button]
    check(len(downs) >= 2 and len(ups) >= 1, f"presses at {downs}, releases at {ups}: not the planned input")
    let_go, grabbed = ups[0], downs[1]
    y_let_go = samples[let_go - 1].ball(ball.hwnd).top
    # The press takes a frame to reach the toy; then the ball stays put.
    t_grab = samples[grabbed].t
    settled = [s for s in samples[grabbed:] if s.left_button and s.t >= t_grab + 40]
    check(len(settled) >= 5 and settled[-1].t - settled[0].t >= 300, "too few samples while the ball was held")
    held = settled[0].ball(ball.hwnd)
    session.log(f"let go at y {y_let_go}, caught falling at y {held.top}")
    check(held.top >= y_let_go + 5, f"the ball did not fall between release ({y_let_go}) and grab ({held.top})")
    check(
        held.bottom < rest.work_area[3],
        f"the ball had already landed ({held}); the grab did not catch it falling",
    )
    cursor = settled[0].cursor
    check(
        held.left <= cursor[0] < held.right and held.top <= cursor[1] < held.bottom,
        f"the ball {held} is not under the cursor {cursor}",
    )
    for s in settled:
        w = s.ball(ball.hwnd)
        check(
            abs(w.left - held.left) <= 1 and abs(w.top - held.top) <= 1,
            f"at {s.t:.0f} ms the held ball moved from {held.rect} to {w.rect}",
        )
    check(toy.running(), "the toy ended")


def double_click(session):
    """A double click changes the ball's look."""
    toy, rest, shot = start_settled(session)
    ball = sorted(rest.balls, key=lambda b: b.left)[2]
    before = disc_pixels(shot, ball)
    session.click(*ball.centre, repeat=2)
    after_rest = wait_until_still(session, 3, SETTLE_TIMEOUT)
    moved = after_rest.ball(ball.hwnd)
    check(near(moved, ball), f"the double click threw the ball: {ball} -> {moved}")
    after = disc_pixels(session.screenshot("after-double-click"), moved)
    n = min(len(before), len(after))
    changed = sum(1 for a, b in zip(before[:n], after[:n]) if max(abs(a[k] - b[k]) for k in range(3)) > 40)
    session.log(f"{changed} of {n} disc pixels changed")
    check(changed > 0.15 * n, f"only {changed} of {n} disc pixels changed: the look did not change")
    check(toy.running(), "the toy ended")


def wheel(session):
    """Two notches up grow the ball by 1.12 squared about its centre; two
    notches down bring it back."""
    toy, rest, _ = start_settled(session)
    scale = dpi_scale(rest)
    ball, room = roomiest_ball(rest)
    if room < 30 * scale:
        # Make room: set the ball down in the middle of the widest gap.
        balls = sorted(rest.balls, key=lambda b: b.left)
        others = [b for b in balls if b.hwnd != ball.hwnd]
        edges = [rest.work_area[0]] + [e for b in others for e in (b.left, b.right)] + [rest.work_area[2]]
        gaps = [(edges[i + 1] - edges[i], (edges[i] + edges[i + 1]) / 2) for i in range(0, len(edges), 2)]
        rest = set_down(session, ball, max(gaps)[1])
        ball, room = rest.ball(ball.hwnd), None
    lo, hi = radius_range(ball.width, scale)
    grown_lo, grown_hi = ball_size_for(lo * 1.12**2, scale), ball_size_for(hi * 1.12**2, scale)

    session.wheel(*ball.centre, 2)
    grown = wait_until_still(
        session, 3, 10, condition=lambda s: s.ball(ball.hwnd) and s.ball(ball.hwnd).width != ball.width
    ).ball(ball.hwnd)
    session.screenshot("grown")
    check(grown_lo <= grown.width <= grown_hi, f"grew to {grown.width}, not within {grown_lo}..{grown_hi}")
    check(abs(grown.centre[0] - ball.centre[0]) <= ROLL_SLACK + 0.5, f"the centre moved: {ball} -> {grown}")
    check(resting_on_bottom(grown, rest.work_area, scale), f"{grown} no longer rests on the bottom")

    session.wheel(*grown.centre, -2)
    back = wait_until_still(
        session, 3, 10, condition=lambda s: s.ball(ball.hwnd) and s.ball(ball.hwnd).width != grown.width
    ).ball(ball.hwnd)
    session.screenshot("shrunk-back")
    check(back.width == ball.width, f"two notches down gave {back.width}, not the original {ball.width}")
    check(abs(back.centre[0] - ball.centre[0]) <= ROLL_SLACK + 0.5, f"the centre moved: {ball} -> {back}")
    check(toy.running(), "the toy ended")


def dither_hotkey(session):
    """Ctrl+Shift+D switches the dither: soft anti-aliased rim pixels appear,
    and disappear again on the second press."""
    toy, rest, shot = start_settled(session)
    scale = dpi_scale(rest)
    balls = rest.balls

    def soft(image):
        return sum(soft_rim_pixels(image, b, scale) for b in balls)

    def rim_length():
        return sum(2 * math.pi * (b.width / 2 - 6 * scale) for b in balls)

    dithered = soft(shot)
    check(dithered == 0, f"{dithered} soft rim pixels while the dither is on")
    # Keys reach the toy while one of its windows is under the pointer.
    session.move(*balls[0].centre)
    session.chord("ctrl+shift+d")
    deadline = time.monotonic() + 5
    while True:
        smooth = soft(session.screenshot("dither-off"))
        if smooth > 0.5 * rim_length() or time.monotonic() > deadline:
            break
    session.log(f"soft rim pixels: {dithered} with the dither, {smooth} without (rims {rim_length():.0f} px)")
    check(smooth > 0.5 * rim_length(), f"only {smooth} soft rim pixels after Ctrl+Shift+D (rims {rim_length():.0f} px)")
    session.chord("ctrl+shift+d")
    deadline = time.monotonic() + 5
    while True:
        again = soft(session.screenshot("dither-on-again"))
        if again == 0 or time.monotonic() > deadline:
            break
    check(again == 0, f"{again} soft rim pixels after the second Ctrl+Shift+D")
    check(toy.running(), "the toy ended")


def pop_all(session):
    """A middle click pops a ball; popping the last one ends the program with
    exit code 0."""
    toy, rest, _ = start_settled(session)
    for count in (3, 2, 1):
        snap = session.snapshot()
        check(len(snap.balls) == count, f"{len(snap.balls)} balls, expected {count}")
        target = snap.balls[0]
        session.click(*target.centre, button=2)
        if count > 1:
            session.wait_for(
                f"ball {target.hwnd:#x} popped",
                lambda s: len(s.balls) == count - 1 and s.ball(target.hwnd) is None,
                10,
            )
            session.screenshot(f"{count - 1}-left")
    code = toy.wait_exit(15)
    check(code is not None, "the program still runs after its last ball was popped")
    check(code == 0, f"the program ended with exit code {code}")


def close_keys(session):
    """Alt+F4 on a ball that has the focus pops it like a middle click: the
    ball leaves the play, and closing the last one ends the program with
    exit code 0, as popping it would."""
    toy, rest, _ = start_settled(session)
    for count in (3, 2, 1):
        snap = wait_until_still(session, count, 15) if count < 3 else rest
        target = sorted(snap.balls, key=lambda b: b.left)[0]
        # A click gives the ball's window the focus.
        session.click(*target.centre)
        session.chord("alt+F4")
        if count > 1:
            session.wait_for(
                f"ball {target.hwnd:#x} closed",
                lambda s: len(s.balls) == count - 1 and s.ball(target.hwnd) is None and s,
                10,
            )
            session.screenshot(f"{count - 1}-left")
    code = toy.wait_exit(15)
    check(code is not None, "the program still runs after its last ball was closed")
    check(code == 0, f"the program ended with exit code {code}")


def bad_input(session):
    """Odd messages and a capture lost mid-drag: no crash, no stuck drag, the
    balls stay inside the work area."""
    toy, rest, _ = start_settled(session)
    scale = dpi_scale(rest)
    ball = sorted(rest.balls, key=lambda b: b.left)[0]

    def wheel_word(delta):
        return (delta & 0xFFFF) << 16

    # Button and capture messages with no drag going on do nothing.
    for message in (WM_LBUTTONUP, WM_CAPTURECHANGED, WM_CANCELMODE):
        answer = session.send(ball.hwnd, message)
        check(answer["delivered"] and answer["result"] == 0, f"message {message:#x}: {answer}")
    still = wait_until_still(session, 3, 10).ball(ball.hwnd)
    check(near(still, ball), f"the ball moved without a drag: {ball} -> {still}")

    # Wheel deltas of one step either way barely change it; the most negative
    # delta shrinks it to the smallest ball, the largest to the biggest.
    for delta in (1, -1):
        session.send(ball.hwnd, WM_MOUSEWHEEL, wheel_word(delta))
    small = session.snapshot().ball(ball.hwnd)
    check(abs(small.width - ball.width) <= 2, f"a wheel delta of one step changed the ball from {ball} to {small}")
    session.send(ball.hwnd, WM_MOUSEWHEEL, wheel_word(-0x8000))
    smallest = ball_size_for(18 * scale, scale)
    tiny = session.wait_for("the smallest ball", lambda s: s.ball(ball.hwnd).width == smallest and s, 5)
    session.send(ball.hwnd, WM_MOUSEWHEEL, wheel_word(0x7FFF))
    huge = wait_until_still(
        session, 3, 15, condition=lambda s: s.ball(ball.hwnd).width == ball_size_for(230 * scale, scale)
    )
    session.screenshot("largest-ball")
    for b in huge.balls:
        check(inside_work_area(b, huge.work_area, scale), f"{b} is outside {huge.work_area}")
    session.send(ball.hwnd, WM_MOUSEWHEEL, wheel_word(-0x8000))
    rest = wait_until_still(session, 3, 15, condition=lambda s: s.ball(ball.hwnd).width == tiny.ball(ball.hwnd).width)

    # A drag whose capture is taken away: by the default handling of
    # WM_CANCELMODE, then by a bare WM_CAPTURECHANGED. The ball drops while
    # the button is still down and no longer follows the hand.
    for message in (WM_CANCELMODE, WM_CAPTURECHANGED):
        b = rest.ball(ball.hwnd)
        cx, cy = b.centre
        session.drag([(cx, cy), (cx, cy - 100), (cx, cy - 200, 0.3)], step_delay=0.05, release=False)
        lifted = session.snapshot().ball(ball.hwnd)
        check(lifted.top < b.top - 150, f"the drag did not lift the ball: {b} -> {lifted}")
        session.send(ball.hwnd, message)
        session.xdotool("mousemove", int(cx + 150), int(cy - 300))
        dropped = wait_until_still(
            session, 3, 15, condition=lambda s: resting_on_bottom(s.ball(ball.hwnd), s.work_area, scale)
        )
        w = dropped.ball(ball.hwnd)
        check(not (w.left <= cx + 150 < w.right and w.top <= cy - 300 < w.bottom), "the ball still follows the hand")
        session.release(1)
        session.screenshot(f"dropped-after-{message:#x}")
        rest = wait_until_still(session, 3, 15)
        for x in rest.balls:
            check(inside_work_area(x, rest.work_area, scale), f"{x} is outside {rest.work_area}")

    # After all that, a normal grab still works.
    b = rest.ball(ball.hwnd)
    cx, cy = b.centre
    session.drag([(cx, cy), (cx, cy - 150, 0.3)], step_delay=0.05, release=False)
    lifted = session.snapshot().ball(ball.hwnd)
    session.release(1)
    check(lifted.top < b.top - 100, f"a drag after the bad input did not lift the ball: {b} -> {lifted}")
    check(toy.running(), "the toy crashed")


def high_dpi(session):
    """At 144 dpi the balls are 1.5 times larger and rest 9 px into the margin."""
    toy, rest, _ = start_settled(session)
    check(rest.dpi == 144, f"the system reports {rest.dpi} dpi, not 144: the test prefix is not set up")
    for b in rest.balls:
        check_ball_window(b, 1.5)
        check(b.width >= ball_size_for(46.5 * 1.5, 1.5), f"{b} is not 1.5 times larger")
        check(resting_on_bottom(b, rest.work_area, 1.5), f"{b} does not rest on the bottom")
    check(toy.running(), "the toy ended")
