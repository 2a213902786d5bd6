"""Alternating rounds for side-by-side benchmarks.

Each side is a function doing one round of the same work and returning one
figure. Sides take turns (A B A B ..., the starting side swapped each
round) so drifting machine load falls on both alike. The table gives min
and median per side and the ratio of the medians.
"""
import statistics
import sys


def alternate(sides, rounds=5):
    """sides: list of (label, fn). Returns {label: [figures]}."""
    got = {label: [] for label, _ in sides}
    for r in range(rounds):
        order = sides if r % 2 == 0 else list(reversed(sides))
        for label, fn in order:
            got[label].append(fn())
        print(f"  round {r + 1}/{rounds}: " + ", ".join(f"{l} {got[l][-1]:.4g}" for l, _ in sides),
              file=sys.stderr, flush=True)
    return got


def table(title, got, unit, ratio=None, higher_is_better=False):
    """Prints min, median per side; ratio=(ours, peer) adds median ours/peer."""
    print(f"\n{title}")
    best = "max" if higher_is_better else "min"
    print(f"{'side':<28} {best:>12} {'median':>12}  {unit}")
    for label, vals in got.items():
        b = max(vals) if higher_is_better else min(vals)
        print(f"{label:<28} {b:>12.4g} {statistics.median(vals):>12.4g}")
    if ratio:
        ours, peer = ratio
        m_peer = statistics.median(got[peer])
        if m_peer:
            print(f"{'ratio of medians':<28} {statistics.median(got[ours]) / m_peer:>25.3f}  ({ours} / {peer})")
    sys.stdout.flush()


if __name__ == "__main__":
    # For shell scripts: lines "label<TAB>figure" on stdin, in round order.
    #   rounds.py TITLE UNIT [OURS PEER] [--higher]
    args = [a for a in sys.argv[1:] if a != "--higher"]
    got = {}
    for line in sys.stdin:
        if "\t" in line:
            label, value = line.rstrip("\n").split("\t")
            got.setdefault(label, []).append(float(value))
    table(args[0], got, args[1], ratio=tuple(args[2:4]) if len(args) >= 4 else None,
          higher_is_better="--higher" in sys.argv)
