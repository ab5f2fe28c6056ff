#!/usr/bin/env python3
"""Start-up benchmark: time to first frame and peak RSS of vellix against a minimal Qt Quick
window, several runs alternated. Usage: run_startup.py <dir with vellix> [runs]

Each program is started fresh; the time is measured from spawn until it reports its first frame
on stderr. The peak RSS (VmHWM) is the one the program reports in that same line, read by the
process itself as the frame is reported: vellix goes on at once with what waits for the first
frame (the hosts of pushed screens and dialogs, identity start-up), and a read from here, a
moment later, counted part of that too (2 to 6 MiB). Child processes (the web engine would
add some) are added as read from here, and so is whether any Qt WebEngine library is mapped
(start-up must not load the web engine)."""
import os
import re
import statistics
import subprocess
import sys
import time


def tree_hwm_kb(pid, own_kb=None):
    """VmHWM of the process and its children, in KiB; own_kb replaces the process's own."""
    total = 0 if own_kb is None else own_kb
    pids = [] if own_kb is not None else [pid]
    # Child processes (the web engine would add some) count too.
    try:
        children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
        pids += [int(c) for c in children]
    except OSError:
        pass
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def web_engine_mapped(pid):
    try:
        with open(f"/proc/{pid}/maps") as f:
            return any("libQt6WebEngine" in line for line in f)
    except OSError:
        return False


def run_once(exe, marker, env):
    start = time.perf_counter()
    proc = subprocess.Popen([exe], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    elapsed = None
    rss = None
    web = False
    deadline = start + 60
    for raw in proc.stderr:
        line = raw.decode("utf-8", "replace")
        if marker in line:
            elapsed = (time.perf_counter() - start) * 1000
            reported = re.search(r"(\d+) KiB", line)
            rss = tree_hwm_kb(proc.pid, int(reported.group(1)) if reported else None)
            web = web_engine_mapped(proc.pid)
            break
        if time.perf_counter() > deadline:
            break
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    if elapsed is None:
        raise SystemExit(f"{exe} never reported its first frame")
    return elapsed, rss, web


def main():
    out_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    programs = {
        "baseline": (os.path.join(out_dir, "bench_minimal_window"), "[baseline] first frame"),
        "vellix": (os.path.join(out_dir, "vellix"), "[vellix] 最初のフレーム"),
    }
    results = {name: ([], []) for name in programs}
    web_loaded = set()
    # Warm the page cache once, then alternate.
    for exe, marker in programs.values():
        run_once(exe, marker, env)
    for _ in range(runs):
        for name, (exe, marker) in programs.items():
            t, r, web = run_once(exe, marker, env)
            if web:
                web_loaded.add(name)
            results[name][0].append(t)
            results[name][1].append(r)

    med = {n: (statistics.median(t), statistics.median(r)) for n, (t, r) in results.items()}
    print(f"start-up to first frame, median of {runs} alternated runs ({env['QT_QPA_PLATFORM']} platform)")
    for name, (t, r) in med.items():
        print(f"  {name:32s} {t:8.1f} ms   peak RSS {r / 1024:7.1f} MiB")
    base_t, base_r = med["baseline"]
    v_t, v_r = med["vellix"]
    print(f"ratio vellix/baseline: time {v_t / base_t:.2f} (goal <= 1.3), RSS {v_r / base_r:.2f} (goal <= 1.4)")
    print("web engine libraries mapped at the first frame: "
          + (", ".join(sorted(web_loaded)) if web_loaded else "none (as required)"))


if __name__ == "__main__":
    main()
