#!/usr/bin/env python3
"""Start-up of the program against a bare engine view with the same Chromium flags and size.

Starts its own Xvfb (black root, no window manager), then, round after round, the program and
the bare view one after the other (the order alternating), each under startup_probe, which reads
from the X server when the main window is mapped and when most of its pixels are painted. Prints
the medians of both, their ratios (goals: mapped within 1.10x, painted within 1.05x), and what the
dynamic loader does before main (shared libraries loaded, relocations and the loader's time).

    bench/startup/startup.py [--build DIR] [--rounds N] [--fill F] [--also DIR] [--verbose]

--also DIR adds the program of another build (an earlier one, say) to every round.
--perf N then records N starts of each under perf (to the first paint) and prints where the
main thread's time goes, by library.

The program runs in a temporary folder of its own (a first, unmeasured run writes its config.ex),
so no warning box is shown at start.
"""
import argparse
import collections
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# The program's own flags (PrepareEngineEnvironment), so both start the same engine.
FLAGS = ["--disable-background-networking", "--disable-component-update", "--process-per-site",
         "--disable-background-timer-throttling", "--disable-renderer-backgrounding"]


def start_xvfb():
    """An Xvfb of our own on a free display; (process, display)."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-br",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def probe(bindir, command, env, cwd, fill):
    """(mapped ms, painted ms) of one start of command."""
    out = subprocess.run([os.path.join(bindir, "startup_probe"), "--fill", str(fill),
                          "--timeout", "60", "--"] + command,
                         env=env, cwd=cwd, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"{command[0]}: {out.stderr.strip()}")
    mapped, painted = out.stdout.split()[:2]
    return float(mapped), float(painted)


def loader_figures(command, env, cwd):
    """Libraries loaded before main, relocations and the loader's own time in ms."""
    e = dict(env, LD_TRACE_LOADED_OBJECTS="1")
    libs = subprocess.run(command, env=e, cwd=cwd, capture_output=True, text=True, timeout=30)
    count = sum(1 for line in libs.stdout.splitlines() if "=>" in line or line.strip().startswith("/"))
    # The statistics are printed at exit as well; start the program and end it at once.
    e = dict(env, LD_DEBUG="statistics")
    p = subprocess.Popen(command, env=e, cwd=cwd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, start_new_session=True)
    time.sleep(3)
    os.killpg(p.pid, signal.SIGTERM)
    try:
        _, err = p.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        _, err = p.communicate()
    first = err.split("runtime linker statistics", 2)
    block = first[1] if len(first) > 1 else ""
    relocs = re.search(r"number of relocations:\s*(\d+)", block)
    cycles = re.search(r"total startup time in dynamic loader:\s*([\d,]+) cycles", block)
    return (count, int(relocs.group(1)) if relocs else -1,
            int(cycles.group(1).replace(",", "")) if cycles else -1)


def main_thread_profile(bindir, command, env, cwd, fill, runs, work):
    """(CPU ms of the main thread to the first paint, {library: ms}), means over runs."""
    hz = 4000
    by_dso = collections.Counter()
    for i in range(runs):
        data = os.path.join(work, f"perf-{i}.data")
        probe(bindir, ["perf", "record", "-q", "-F", str(hz), "-o", data, "--"] + command, env,
              cwd, fill)
        out = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,ip,dso"],
                             capture_output=True, text=True).stdout
        samples = collections.Counter()
        for line in out.splitlines():
            parts = line.split()
            if len(parts) < 2 or "/" not in parts[0]:
                continue
            pid, tid = parts[0].split("/")
            if pid == tid:  # main threads only
                samples[(pid, parts[-1].strip("()").rsplit("/", 1)[-1])] += 1
        per_pid = collections.Counter()
        for (pid, _), n in samples.items():
            per_pid[pid] += n
        if not per_pid:
            continue
        program_pid = min(per_pid, key=int)  # the program starts before its engine processes
        for (pid, dso), n in samples.items():
            if pid == program_pid:
                by_dso[dso] += n
    scale = 1000.0 / hz / max(runs, 1)
    return sum(by_dso.values()) * scale, {d: n * scale for d, n in by_dso.most_common(6)}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--fill", type=float, default=0.9)
    ap.add_argument("--verbose", action="store_true", help="print every run")
    ap.add_argument("--also", help="another build whose program runs in every round")
    ap.add_argument("--perf", type=int, default=0, help="starts of each recorded under perf")
    args = ap.parse_args()
    bindir = os.path.abspath(os.path.join(args.build, "bin"))
    program = [os.path.join(bindir, "varsel")]
    bare = [os.path.join(bindir, "startup_bare_view")]
    contenders = [("program", program), ("bare", bare)]
    if args.also:
        contenders.append(("also", [os.path.join(os.path.abspath(args.also), "bin", "varsel")]))

    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="varsel-startup-") as work:
            flags = FLAGS + (["--no-sandbox"] if os.geteuid() == 0 else [])
            env = dict(os.environ, DISPLAY=display, QTWEBENGINE_CHROMIUM_FLAGS=" ".join(flags),
                       XDG_CONFIG_HOME=os.path.join(work, "xdg"),
                       XDG_RUNTIME_DIR=os.path.join(work, "run"))
            env.pop("WAYLAND_DISPLAY", None)
            os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
            # The first run finds no config.ex, warns, and writes one when it is ended.
            p = subprocess.Popen(program, env=env, cwd=work, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
            time.sleep(4)
            os.killpg(p.pid, signal.SIGTERM)
            p.wait(timeout=20)
            if not os.path.exists(os.path.join(work, "config.ex")):
                raise RuntimeError("the first run wrote no config.ex")
            probe(bindir, bare, env, work, args.fill)  # warm the file cache for both
            probe(bindir, program, env, work, args.fill)

            if args.also:
                probe(bindir, contenders[2][1], env, work, args.fill)
            runs = {name: [] for name, _ in contenders}
            for r in range(args.rounds):
                order = contenders[r % len(contenders):] + contenders[:r % len(contenders)]
                if r % 2:
                    order.reverse()
                for name, command in order:
                    runs[name].append(probe(bindir, command, env, work, args.fill))
                    if args.verbose:
                        print(f"{name:10} {runs[name][-1][0]:8.1f} {runs[name][-1][1]:8.1f}")

            med = {k: (statistics.median(m for m, _ in v), statistics.median(p for _, p in v))
                   for k, v in runs.items()}
            print(f"{args.rounds} interleaved rounds, medians (ms from process start)")
            print(f"{'':10} {'mapped':>8} {'painted':>8}")
            for k, _ in contenders:
                print(f"{k:10} {med[k][0]:8.1f} {med[k][1]:8.1f}")
            for k, _ in contenders:
                if k != "bare":
                    print(f"{k + ' / bare':14} {med[k][0] / med['bare'][0]:5.2f}x "
                          f"{med[k][1] / med['bare'][1]:7.2f}x")
            mapped = med["program"][0] / med["bare"][0]
            painted = med["program"][1] / med["bare"][1]
            met = mapped <= 1.10 and painted <= 1.05
            print(f"goals: program mapped <= 1.10x bare: {'met' if mapped <= 1.10 else 'missed'}, "
                  f"painted <= 1.05x bare: {'met' if painted <= 1.05 else 'missed'}")

            print("before main: libraries, relocations, dynamic loader time")
            for k, command in contenders:
                libs, relocs, cycles = loader_figures(command, env, work)
                print(f"{k:10} {libs:4} libraries {relocs:8} relocations {cycles / 1e6:8.2f} "
                      "M cycles")
            if args.perf:
                print(f"main thread to the first paint under perf, mean of {args.perf} starts")
                for k, command in contenders:
                    total, top = main_thread_profile(bindir, command, env, work, args.fill,
                                                     args.perf, work)
                    print(f"{k:10} {total:6.0f} ms CPU: " +
                          ", ".join(f"{d} {ms:.0f}" for d, ms in top.items()))
            return 0 if met else 1
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
