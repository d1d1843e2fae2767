#!/usr/bin/env python3
"""Memory of the program's browsers against one bare engine view showing the same frameset.

Runs bench_memory_browsers once per mode (bare, login, all, idle; see its source), the modes in turn
for --rounds rounds, waits until its pages have completed and settled, and sums over the program
and all its engine processes (the emulator left out), from /proc/PID/smaps_rollup:
    total PSS      Pss (shared pages divided among the processes that map them)
    anonymous PSS  Pss_Anon (heap, JavaScript and other memory of the processes' own)
    private        Private_Clean + Private_Dirty (pages no other process maps)
    own pages      every resident page of the group counted once (from /proc/PID/pagemap, as
                   root): its total PSS were it alone; other programs do not change it
and prints the medians and the ratios to the bare view. Goals: after a login with nothing else
used, total PSS within 1.10x and anonymous PSS within 1.25x; with every browser used, total PSS
within 1.25x; with every browser used, then idle for a minute, anonymous PSS within 1.25x.

Engine processes of other programs share the engine's libraries and lower the PSS measured, so
the script waits until none run and repeats a run during which one ran; after --wait seconds of
that it refuses to report.

    bench/memory/measure.py [--build DIR] [--rounds N] [--settle S] [--wait S]
                            [--process-model per-site|default|limit1]

Needs an X display (runs itself under xvfb-run when DISPLAY is unset).
"""
import argparse
import array
import os
import selectors
import shutil
import statistics
import subprocess
import sys
import time

MODES = ("bare", "login", "all", "idle")
KEYS = ("total", "anon", "private", "group")
GOALS = {("login", "total"): 1.10, ("login", "anon"): 1.25, ("all", "total"): 1.25,
         ("idle", "anon"): 1.25}


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def memory_kib(pid):
    """{total, anon, private} of one process in KiB."""
    m = {"total": 0, "anon": 0, "private": 0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key == "Pss":
                    m["total"] = int(rest.split()[0])
                elif key == "Pss_Anon":
                    m["anon"] = int(rest.split()[0])
                elif key in ("Private_Clean", "Private_Dirty"):
                    m["private"] += int(rest.split()[0])
    except OSError:
        pass
    return m


def resident_pages(pid):
    """Physical page numbers of every resident page of pid (needs root), or None."""
    pfns = set()
    try:
        ranges = []
        with open(f"/proc/{pid}/smaps") as f:
            start = end = 0
            for line in f:
                head = line.split(None, 1)[0]
                if "-" in head and not head.endswith(":"):
                    a, b = head.split("-")
                    start, end = int(a, 16), int(b, 16)
                elif head == "Rss:" and int(line.split()[1]) > 0:
                    ranges.append((start, end))
        with open(f"/proc/{pid}/pagemap", "rb") as pm:
            for start, end in ranges:
                pm.seek(start // 4096 * 8)
                entries = array.array("Q", pm.read((end - start) // 4096 * 8))
                pfns.update(e & PFN_MASK for e in entries if e >> 63)
    except OSError:
        return None
    pfns.discard(0)
    return pfns if pfns else None


PFN_MASK = (1 << 55) - 1


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return "?"


def engine_processes(own=()):
    """Live engine processes that are not ours (an ended one holds no memory)."""
    return [int(e) for e in os.listdir("/proc")
            if e.isdigit() and int(e) not in own and comm(int(e)).startswith("QtWebEngine")
            and state(int(e)) not in ("Z", "X", "?")]


def read_line(proc, timeout):
    """One stdout line of proc, or None after timeout seconds."""
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    end = time.time() + timeout
    while time.time() < end:
        if sel.select(timeout=max(0.0, end - time.time())):
            return proc.stdout.readline()
    return None


class Refused(Exception):
    pass


def measure(program, mode, model, settle, force=False):
    """(sums, per-process rows) of one run of mode."""
    # The emulator beside the program (the one of the same build).
    env = dict(os.environ, VARSEL_BIN_DIR=os.path.dirname(program))
    proc = subprocess.Popen([program, "--mode", mode, "--process-model", model],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env)
    try:
        line = read_line(proc, 150)
        if not line or line.strip() != "ready":
            raise RuntimeError(f"{mode}: the pages did not complete")
        time.sleep(settle)
        pids = [p for p in descendants(proc.pid) if comm(p) != "gamesim"]
        foreign = engine_processes(set(descendants(proc.pid)))
        if foreign and force:
            measure.lowered = max(measure.lowered, len(foreign))
        elif foreign:
            raise Refused(f"{len(foreign)} engine processes of other programs run (they lower "
                          "PSS); not reporting")
        rows = [(p, comm(p), memory_kib(p)) for p in pids]
        sums = {k: sum(r[2][k] for r in rows) for k in ("total", "anon", "private")}
        # The pages the group holds, each once: its total PSS as if no other program shared a
        # page with it; other engines running beside it do not change it.
        pages = set()
        for p in pids:
            pages |= resident_pages(p) or set()
        sums["group"] = len(pages) * 4
        return sums, rows
    finally:
        try:
            _, err = proc.communicate(timeout=20)  # closes stdin: the program ends
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
        made = [l for l in (err or "").splitlines() if l.endswith("made")]
        if made:
            measure.made[mode] = made


measure.made = {}
measure.lowered = 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--settle", type=float, default=5.0)
    ap.add_argument("--wait", type=float, default=120.0,
                    help="seconds to wait for other engine processes to end")
    ap.add_argument("--verbose", action="store_true", help="print every process of every run")
    ap.add_argument("--force", action="store_true",
                    help="measure even beside other engines (total PSS and private come out "
                         "lower; anonymous PSS does not depend on them)")
    ap.add_argument("--process-model", default="per-site", choices=["per-site", "default", "limit1"])
    args = ap.parse_args()

    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)

    program = os.path.join(args.build, "bin", "bench_memory_browsers")
    runs = {m: [] for m in MODES}
    try:
        for r in range(args.rounds):
            for mode in (MODES if r % 2 == 0 else tuple(reversed(MODES))):
                # Another program's engine may start during a run: that run is repeated.
                end = time.time() + args.wait
                while True:
                    while engine_processes() and time.time() < end:
                        time.sleep(1)
                    try:
                        sums, rows = measure(program, mode, args.process_model, args.settle,
                                             args.force and time.time() >= end)
                        break
                    except Refused:
                        if time.time() >= end and not args.force:
                            raise
                runs[mode].append(sums)
                if args.verbose:
                    print(f"{mode}: " + ", ".join(f"{k} {v / 1024:.1f} MiB" for k, v in sums.items()))
                    print(f"    {'pid':>7} {'process':<20} {'total':>8} {'anon':>8} {'private':>8}")
                    for pid, name, m in rows:
                        print(f"    {pid:>7} {name:<20} " +
                              " ".join(f"{m[k] / 1024:8.1f}" for k in ("total", "anon", "private")))
    except Refused as e:
        print(f"measure.py: {e}", file=sys.stderr)
        return 2

    med = {m: {k: statistics.median(s[k] for s in runs[m]) for k in KEYS} for m in MODES}
    print(f"{args.rounds} rounds, medians in MiB [{args.process_model}]")
    print(f"{'':8} {'total PSS':>10} {'anon PSS':>10} {'private':>10} {'own pages':>10}")
    for m in MODES:
        print(f"{m:8} " + " ".join(f"{med[m][k] / 1024:10.1f}" for k in KEYS))
    if measure.lowered:
        print(f"NOT A REPORT: up to {measure.lowered} engine processes of other programs ran; "
              "total PSS and private are lower than alone (anonymous PSS is not)")
    ok = measure.lowered == 0
    for m in ("login", "all", "idle"):
        ratios = {k: med[m][k] / med["bare"][k] if med["bare"][k] else float("inf")
                  for k in KEYS}
        goals = ", ".join(f"{k} <= {g:.2f}" for (mm, k), g in GOALS.items() if mm == m)
        print(f"{m} / bare: total {ratios['total']:.2f}x, anon {ratios['anon']:.2f}x, "
              f"private {ratios['private']:.2f}x, own pages {ratios['group']:.2f}x   "
              f"(goal: {goals})")
        ok = ok and all(ratios[k] <= g for (mm, k), g in GOALS.items() if mm == m)
    for m, made in measure.made.items():
        print(f"browsers made in {m}: " + ", ".join(l.split()[0] for l in made
                                                       if not l.endswith("not made")))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
