"""Runs both tools in the client namespace and prints their figures per hop."""
import json
import os
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from rounds import table  # noqa: E402

# Rounds left out of the per-round figure: the process start and the first rounds.
SHORT_ROUNDS = 2
MTR_INTERVAL = 0.4  # mtr -i: seconds between its rounds


def cpu_of_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def cpu_of_process(pid):
    """CPU seconds of a running process, all its threads, to the nanosecond."""
    return time.clock_gettime((~pid << 3) | 2)  # the kernel's process CPU clock of pid


def run_ours(ns, host_bin, target, rounds, proto):
    """host_bin: the command host, or the argv that runs it (a profiler in front)."""
    host = host_bin if isinstance(host_bin, list) else [host_bin]
    before = cpu_of_children()
    p = subprocess.Popen(["ip", "netns", "exec", ns] + host, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)
    opts = {"protocol": proto, "maxTtl": 10}
    p.stdin.write(json.dumps({"id": 1, "cmd": "start_mtr", "args": {"target": target, "options": opts}}) + "\n")
    p.stdin.flush()
    last, seen, stopped, marks = None, 0, False, {}
    for line in p.stdout:
        msg = json.loads(line)
        ev = msg.get("event")
        if ev == "mtr://update":
            seen = msg["payload"]["round"]
            if seen in (min(SHORT_ROUNDS, rounds - 1), rounds):
                marks[seen] = cpu_of_process(p.pid)  # `ip netns exec` has become the host
            if seen <= rounds:
                last = msg["payload"]  # the figures of exactly `rounds` rounds
            if seen == rounds and not stopped:
                p.stdin.write(json.dumps({"id": 2, "cmd": "stop_mtr", "args": {}}) + "\n")
                p.stdin.flush()
                stopped = True
        elif ev in ("mtr://stopped", "mtr://error"):
            if ev == "mtr://error":
                print("our MTR failed:", msg["payload"]["message"])
            break
    p.stdin.close()
    p.wait()
    cpu = cpu_of_children() - before
    rows = {}
    for h in last["hops"]:
        if h["ttl"] > 3 and h["recv"] == 0:
            continue
        rows[h["ttl"]] = {"host": (h["hosts"] or ["???"])[0], "loss": h["lossPct"], "snt": h["sent"],
                          "avg": h["avgMs"], "best": h["bestMs"], "wrst": h["worstMs"], "stdev": h["stddevMs"]}
    marked = sorted(marks)
    per_round = (marks[marked[-1]] - marks[marked[0]]) / (marked[-1] - marked[0]) if len(marked) == 2 else None
    return rows, cpu, seen, per_round


def run_mtr(ns, target, rounds, proto):
    before = cpu_of_children()
    args = ["ip", "netns", "exec", ns, "mtr", "--report", "--json", "-n", "-c", str(rounds), "-i", "0.4",
            "-m", "10"]
    if proto == "udp":
        args.append("-u")
    elif proto == "tcp":
        args += ["-T", "-P", "80"]
    started = time.monotonic()
    p = subprocess.Popen(args + [target], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # mtr prints only at its end, and sends a round every 0.4 s: its CPU, with
    # its probing child's, is read while the rounds after the second run.
    per_round = None
    if rounds > SHORT_ROUNDS + 3:
        time.sleep(max(0.0, started + MTR_INTERVAL * (SHORT_ROUNDS + 0.5) - time.monotonic()))
        c0, t0 = cpu_of_tree(p.pid), time.monotonic()
        time.sleep(max(0.0, started + MTR_INTERVAL * (rounds - 1) - time.monotonic()))
        c1, t1 = cpu_of_tree(p.pid), time.monotonic()
        if c0 is not None and c1 is not None:
            per_round = (c1 - c0) / ((t1 - t0) / MTR_INTERVAL)
    out, err = p.communicate()
    if p.returncode != 0:
        raise RuntimeError(f"mtr failed: {err.strip()}")
    cpu = cpu_of_children() - before
    rows = {}
    for hub in json.loads(out)["report"]["hubs"]:
        rows[int(hub["count"])] = {"host": hub["host"], "loss": hub["Loss%"], "snt": hub["Snt"], "avg": hub["Avg"],
                                   "best": hub["Best"], "wrst": hub["Wrst"], "stdev": hub["StDev"]}
    return rows, cpu, per_round


def cpu_of_tree(pid):
    """CPU seconds of a process and its children (mtr and its probing helper)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            kids = [int(k) for k in f.read().split()]
        return cpu_of_process(pid) + sum(cpu_of_process(k) for k in kids)
    except (OSError, ValueError):
        return None


def fmt(v):
    return "-" if v is None else f"{v:.2f}"


def main():
    ns, host_bin, target, rounds, proto = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
    runs = int(sys.argv[6]) if len(sys.argv) > 6 else 5
    whole = {"vextorin mtr": [], "mtr": []}
    added = {"vextorin mtr": [], "mtr": []}
    for r in range(runs):
        # Sides alternate which goes first; the hop table shows the last run.
        # The cost of a round without the process start (linking, threads):
        # ours reads its process's CPU clock at the update of round 2 and of
        # the last round, mtr's is read over the same stretch of its rounds.
        for side in (["ours", "mtr"] if r % 2 == 0 else ["mtr", "ours"]):
            if side == "ours":
                ours, our_cpu, our_rounds, per_round = run_ours(ns, host_bin, target, rounds, proto)
                whole["vextorin mtr"].append(1000 * our_cpu / max(our_rounds, 1))
                added["vextorin mtr"].append(1000 * per_round)
            else:
                theirs, mtr_cpu, per_round = run_mtr(ns, target, rounds, proto)
                whole["mtr"].append(1000 * mtr_cpu / max(rounds, 1))
                if per_round is not None:
                    added["mtr"].append(1000 * per_round)
        past = " / ".join(f"{added[k][-1]:.3f}" if added[k] else "-" for k in added)
        print(f"  run {r + 1}/{runs}: whole process {whole['vextorin mtr'][-1]:.3f} / {whole['mtr'][-1]:.3f}, "
              f"past the start {past} ms (ours / mtr)", file=sys.stderr, flush=True)
    keys = ["loss", "avg", "best", "wrst", "stdev"]
    head = f"{'hop':>3} {'host':<12}" + "".join(f" {k + ' us':>10} {k + ' mtr':>10}" for k in keys)
    print(head)
    for ttl in sorted(set(ours) | set(theirs)):
        o, t = ours.get(ttl, {}), theirs.get(ttl, {})
        line = f"{ttl:>3} {(o.get('host') or t.get('host') or '?'):<12}"
        for k in keys:
            line += f" {fmt(o.get(k)):>10} {fmt(t.get(k)):>10}"
        print(line)
    # Ours counts the round that finishes after the stop as well.
    table(f"CPU per probe round, whole process, {runs} alternating runs of {rounds} rounds", whole, "ms CPU",
          ratio=("vextorin mtr", "mtr"))
    pairwise("whole process", whole)
    if all(added.values()):
        table(f"CPU per round past round {SHORT_ROUNDS}, process start left out", added, "ms CPU",
              ratio=("vextorin mtr", "mtr"))
        pairwise("past the start", added)


def pairwise(title, got):
    ratios = [o / t for o, t in zip(got["vextorin mtr"], got["mtr"]) if t > 0]
    if ratios:
        print(f"{'pairwise ratio, ' + title:<28} {min(ratios):.3f} - {max(ratios):.3f}")


if __name__ == "__main__":
    main()
