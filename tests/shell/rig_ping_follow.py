"""A continuous ping to loopback in the real window: ten wheel steps up and the
lines being read stay put while new ones come; back at the end the view follows
again; Stop keeps the lines and adds ping's own summary."""

import time

import rig

OUT = "document.querySelector('[data-testid=ping-output]')"
LINES = f"(() => {{ const o = {OUT}; return o ? o.querySelectorAll('[data-row]').length : 0; }})()"
STATE = (f"(() => {{ const o = {OUT}; if (!o) return null; "
         "const rows = [...o.querySelectorAll('[data-row]')]; const r = o.getBoundingClientRect(); "
         "const top = rows.find((e) => e.getBoundingClientRect().bottom > r.top + 1); "
         "return { top: o.scrollTop, height: o.scrollHeight, atEnd: o.scrollTop + o.clientHeight >= o.scrollHeight - 2, "
         "last: rows.length ? Number(rows[rows.length - 1].dataset.row) : -1, "
         "first: top ? top.dataset.row : null, firstY: top ? Math.round(top.getBoundingClientRect().top) : null }; })()")


def settled(w):
    """Where the view rests once the wheel's smooth scroll has landed."""
    seen = []

    def still():
        seen.append(w.page(f"return ({STATE}).top;"))
        time.sleep(0.3)
        return len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3]

    w.until(still, 10, "the scroll to land")
    return w.page(f"return {STATE};")


def scenario(w):
    w.goto("/diagnostics")
    w.click(w.el("[role=tab]", "Ping*"))
    w.click(w.field("Target Host or IP"))
    w.key("ctrl+a")
    w.type("127.0.0.1")
    # As a person looks at what they typed before moving on: a busy web view
    # may still be taking the keys.
    w.wait(f"return {w.field('Target Host or IP')}.value === '127.0.0.1';", "the typed host", 30)
    w.click(w.field("Count"))
    w.key("ctrl+a", "BackSpace")
    w.click(w.el("button", "Start Ping"))
    # A line a second: wait until the box holds well more than it shows.
    w.check(w.wait(f"const o = {OUT}; return !!o && o.scrollHeight > 2 * o.clientHeight;", "enough lines to scroll", 90),
            "the output overflows its box")
    w.check(w.page(f"return ({STATE}).atEnd;"), "the view follows the newest line")

    w.wheel(OUT, down=False, notches=10)
    w.until(lambda: not w.page(f"return ({STATE}).atEnd;"), 5, "the view to leave the end")
    before = settled(w)
    # Several new lines later (rows below the view are not drawn: the box's
    # height counts them) the rows being read have not moved.
    w.until(lambda: w.page(f"return ({STATE}).height;") >= before["height"] + 5 * 14
            or w.page(f"return {LINES};") == 0, 30, "five more lines")
    after = w.page(f"return {STATE};")
    w.check(not after["atEnd"] and after["first"] == before["first"] and abs(after["firstY"] - before["firstY"]) <= 1,
            f"the rows being read stay put while lines come: {before} -> {after}")

    # Back at the end, the view follows again.
    # As a person does: the wheel turned down until the newest line shows.
    def back_at_end():
        if w.page(f"return ({STATE}).atEnd;"):
            return True
        w.wheel(OUT, down=True, notches=10)
        time.sleep(0.5)
        return w.page(f"return ({STATE}).atEnd;")

    w.until(back_at_end, 30, "the view back at the end")
    end = w.page(f"return ({STATE}).last;")
    w.until(lambda: w.page(f"return ({STATE}).last;") >= end + 2, 15, "two more lines")
    w.check(w.page(f"return ({STATE}).atEnd;"), "back at the end, the newest line is shown")

    # Stop: ping sums up its run, and the lines stay.
    w.click(w.el("button", "Stop Ping"))
    w.check(w.wait(f"return !!{OUT} && {OUT}.textContent.includes('packets transmitted') && "
                   "!!el('button', 'Start Ping');", "the summary after the stop", 15),
            "a stopped ping keeps its lines and prints its statistics")


rig.main(scenario, size=(1280, 832))
