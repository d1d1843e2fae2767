#!/usr/bin/env python3
"""Memory of the program's five browsers against one bare engine view showing the frameset.

Starts the game emulator, then bench_memory_browsers once per mode, waits until its pages
have completed and settled, and sums the proportional set size (Pss of /proc/PID/smaps_rollup)
of the program and all its engine processes.

    bench/memory/measure.py [--build DIR] [--settle S] [--process-model per-site|default|limit1]

Needs an X display (runs itself under xvfb-run when DISPLAY is unset).
"""
import argparse
import os
import shutil
import subprocess
import sys
import time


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
    """(Pss, Uss) of one process; Uss = its private pages only."""
    pss = uss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                    uss += int(line.split()[1])
    except OSError:
        pass
    return pss, uss


def foreign_engine_processes(own):
    """Engine processes of other programs: they share the libraries and lower our Pss."""
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in own and comm(int(entry)).startswith("QtWebEngine"):
            out.append(int(entry))
    return out


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def read_line(proc, timeout):
    """One stdout line of proc, or None after timeout seconds."""
    import selectors
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    end = time.time() + timeout
    while time.time() < end:
        if sel.select(timeout=max(0.0, end - time.time())):
            return proc.stdout.readline()
    return None


def measure(program, base, mode, model, settle):
    proc = subprocess.Popen([program, "--base", base, "--mode", mode, "--process-model", model],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    try:
        line = read_line(proc, 60)
        if not line or line.strip() != "ready":
            raise RuntimeError(f"{mode}: the pages did not complete")
        time.sleep(settle)
        pids = descendants(proc.pid)
        parts = [(p, comm(p)) + memory_kib(p) for p in pids]
        foreign = foreign_engine_processes(set(pids))
        if foreign:
            print(f"warning: {len(foreign)} engine processes of other programs run; Pss is lower "
                  "than alone", file=sys.stderr)
        return sum(p[2] for p in parts), sum(p[3] for p in parts), parts
    finally:
        proc.stdin.close()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--settle", type=float, default=5.0)
    ap.add_argument("--process-model", default="per-site", choices=["per-site", "default", "limit1"])
    args = ap.parse_args()

    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)

    bindir = os.path.join(args.build, "bin")
    program = os.path.join(bindir, "bench_memory_browsers")
    sim = subprocess.Popen([os.path.join(bindir, "gamesim"), "--port", "0", "--quiet"],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        line = read_line(sim, 10) or ""
        if "listening on" not in line:
            raise RuntimeError("the emulator did not start")
        base = "http://" + line.split("listening on", 1)[1].strip() + "/capitalcity/"
        results = {}
        for mode in ("bare", "five"):
            pss, uss, parts = measure(program, base, mode, args.process_model, args.settle)
            results[mode] = (pss, uss)
            print(f"{mode}: {pss / 1024:.1f} MiB PSS ({uss / 1024:.1f} MiB private) in "
                  f"{len(parts)} processes")
            for pid, name, p, u in parts:
                print(f"    {pid:>7} {name:<20} {p / 1024:8.1f} MiB PSS {u / 1024:8.1f} MiB private")
        ratio = results["five"][0] / results["bare"][0] if results["bare"][0] else float("inf")
        private = results["five"][1] / results["bare"][1] if results["bare"][1] else float("inf")
        print(f"five browsers / bare view: {ratio:.2f} PSS, {private:.2f} private "
              f"(goal <= 1.5) [{args.process_model}]")
        return 0 if ratio <= 1.5 else 1
    finally:
        sim.stdin.close()
        sim.terminate()
        sim.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
