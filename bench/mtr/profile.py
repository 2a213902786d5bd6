"""Instruction profile of our MTR rounds under callgrind (counts do not move
with the machine's load): a short session and a full one, each from process
start to exit; their difference is what the added rounds cost, by function.

  profile.py NS HOST_BIN TARGET SHORT FULL PROTO OUT_DIR
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache files in the tree
sys.path.insert(0, os.path.dirname(__file__))
from compare import run_ours  # noqa: E402

TOP = 25


def costs(path):
    """Exclusive instructions per function, and the program total."""
    out = subprocess.run(["callgrind_annotate", "--threshold=100", path], capture_output=True, text=True,
                         check=True).stdout
    total, per = 0, {}
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(\([^)]*\))?\s*(.*)$", line)
        if not m:
            continue
        n = int(m.group(1).replace(",", ""))
        name = m.group(3)
        if name.startswith("PROGRAM TOTALS"):
            total = n
        elif name:
            # One line per function: "file:function [object]".
            name = re.sub(r"^\S*?:(?=\S)", "", name, count=1) if name.startswith(("./", "???:", "/")) else name
            per[name] = per.get(name, 0) + n
    return total, per


def short_name(name, width=110):
    name = re.sub(r"nlohmann::json_abi_v[\d_]+::", "nlohmann::", name)
    name = re.sub(r"basic_json<[^ ]*", "basic_json<..>", name)
    return name if len(name) <= width else name[: width - 3] + "..."


def main():
    ns, host_bin, target, short, full, proto, out_dir = sys.argv[1:8]
    short, full = int(short), int(full)
    got = {}
    for rounds in (short, full):
        path = os.path.join(out_dir, f"callgrind.{rounds}")
        argv = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={path}", host_bin]
        seen = run_ours(ns, argv, target, rounds, proto)[2]
        got[rounds] = (seen,) + costs(path)
    (seen_s, total_s, per_s), (seen_f, total_f, per_f) = got[short], got[full]
    added = max(seen_f - seen_s, 1)
    print(f"instructions, {proto}: session of {seen_s} rounds {total_s:,}, of {seen_f} rounds {total_f:,}")
    print(f"per added round {(total_f - total_s) / added:,.0f}; process start and the first rounds "
          f"{total_s - seen_s * (total_f - total_s) / added:,.0f}")
    print(f"\nprocess start and the {seen_s} rounds of the short session, top functions (exclusive):")
    for name, n in sorted(per_s.items(), key=lambda kv: -kv[1])[:TOP]:
        print(f"{n:>14,}  {100 * n / total_s:5.1f} %  {short_name(name)}")
    diff = {k: (per_f.get(k, 0) - per_s.get(k, 0)) / added for k in set(per_f) | set(per_s)}
    per_round = (total_f - total_s) / added
    print(f"\nper added round, top functions (exclusive):")
    for name, n in sorted(diff.items(), key=lambda kv: -kv[1])[:TOP]:
        print(f"{n:>14,.0f}  {100 * n / per_round:5.1f} %  {short_name(name)}")


if __name__ == "__main__":
    main()
