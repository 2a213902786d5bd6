"""The syslog list, newest first, in the real window: after Clear, 150 messages
from logger arrive with the list untouched and message 150 shows at its top;
ten wheel steps down and the rows being read stay put while more arrive; back
at the top, the newest message shows again."""

import subprocess
import time

import rig

PORT = 5514
LIST = "document.querySelector('ul[aria-label=Messages]')"
BOX = f"({LIST} && {LIST}.parentElement)"
STATE = (f"(() => {{ const b = {BOX}; if (!b) return null; "
         "const rows = [...b.querySelectorAll('[data-row]')]; const r = b.getBoundingClientRect(); "
         "const seen = rows.filter((e) => e.getBoundingClientRect().bottom > r.top + 1).sort((x, y) => "
         "x.getBoundingClientRect().top - y.getBoundingClientRect().top); const top = seen[0]; "
         "return { scroll: b.scrollTop, atTop: b.scrollTop <= 1, "
         "first: top ? top.textContent : null, firstY: top ? Math.round(top.getBoundingClientRect().top) : null }; })()")


def send(words, first, last):
    """Messages `first`..`last` from logger, the system's own sender, one after another."""
    for n in range(first, last + 1):
        subprocess.run(["logger", "--rfc3164", "-d", "-n", "127.0.0.1", "-P", str(PORT), "-p", "user.notice",
                        f"{words} {n}"], check=True)


def shown(w):
    return w.page(f"return {STATE};")


def settled(w):
    """Where the view rests once the wheel's smooth scroll has landed."""
    seen = []

    def still():
        seen.append(shown(w)["scroll"])
        time.sleep(0.3)
        return len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3]

    w.until(still, 10, "the scroll to land")
    return shown(w)


def scenario(w):
    w.click(w.el("button", "Advanced*"))
    w.wait("return !!el('nav a[href=\"#/devices\"]')", "the advanced view")
    w.goto("/devices")
    w.click(w.el("[role=tab]", "Syslog*"))
    w.click(w.field("Listen port"))
    w.key("ctrl+a")
    w.type(str(PORT))
    w.wait(f"return {w.field('Listen port')}.value === '{PORT}';", "the typed port", 30)
    w.click(w.el("button", "Start receiver"))
    w.wait(f"return document.body.textContent.includes('Listening on UDP :{PORT}');", "the receiver listening", 15)

    # A first burst, then Clear: the list starts over.
    send("first burst", 1, 40)
    w.wait(f"return !!{BOX} && {BOX}.textContent.includes('first burst 40');", "the first burst", 20)
    w.click(w.el("button", "Clear"))
    w.wait(f"return !{LIST};", "the list cleared", 10)

    # 150 messages with the list untouched: the newest is at the top, in view.
    send("second burst", 1, 150)
    w.wait("return [...document.querySelectorAll('h2')].some((h) => h.textContent === 'Messages' && "
           "h.parentElement.textContent.includes('150'));", "150 messages counted", 30)
    time.sleep(0.5)
    top = shown(w)
    w.check(top["atTop"] and "second burst 150" in (top["first"] or ""),
            f"after Clear and 150 messages, message 150 is at the top of the list: {top}")

    # Ten wheel steps down: the rows being read stay put while more arrive.
    w.wheel(BOX, down=True, notches=10)
    w.until(lambda: not shown(w)["atTop"], 5, "the view to leave the top")
    before = settled(w)
    send("third burst", 1, 20)
    # The twenty are in (the list's count) though not in view.
    w.wait("return [...document.querySelectorAll('h2')].some((h) => h.textContent === 'Messages' && "
           "h.parentElement.textContent.includes('170'));", "170 messages counted", 20)
    time.sleep(0.5)
    after = shown(w)
    w.check(not after["atTop"] and after["first"] == before["first"] and abs(after["firstY"] - before["firstY"]) <= 1,
            f"the rows being read stay put while messages arrive above: {before} -> {after}")

    # Back at the top (the wheel turned up as a person does), the newest shows and stays shown.
    def back_at_top():
        if shown(w)["atTop"]:
            return True
        w.wheel(BOX, down=False, notches=10)
        time.sleep(0.5)
        return shown(w)["atTop"]

    w.until(back_at_top, 30, "the view back at the top")
    send("fourth burst", 1, 5)
    w.wait(f"return {BOX}.textContent.includes('fourth burst 5');", "the fourth burst", 20)
    time.sleep(0.5)
    top = shown(w)
    w.check(top["atTop"] and "fourth burst 5" in (top["first"] or ""),
            f"back at the top, the newest message shows: {top}")


rig.main(scenario, size=(1280, 832))
