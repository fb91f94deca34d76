#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments of bot play and checks what survives.

Each round runs `glassfall --autoplay --realtime` together with a script that writes a store
key ("HarnessTick") twenty times a second and logs each write, kills it 0.3-4 s after its first
write, then opens the store with sqlite3 and checks:
  - the file passes `PRAGMA integrity_check`;
  - no write older than half a second before the kill is lost;
  - the level number never goes back (the data folder is carried over between rounds, and made
    fresh every --fresh-every rounds).
With --full-disk it also plays on a small tmpfs (root only) that is then filled up, and checks
that the run says once what it could not save and that the store is intact afterwards.

  tools/crash_harness.py --kills 1000 [--bin build/src/game/glassfall] [--full-disk]
"""
import argparse, os, random, select, signal, sqlite3, subprocess, sys, tempfile, time, shutil

def read_store(path):
    if not os.path.exists(path):
        return None, {}
    con = sqlite3.connect(path)
    try:
        ok = con.execute("PRAGMA integrity_check").fetchone()[0]
        rows = dict(con.execute("SELECT key, value FROM prefs").fetchall())
    finally:
        con.close()
    return ok, rows

def one_kill(binary, data, script, rng):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen([binary, "--headless", "--realtime", "--autoplay", "--data-dir", data, "--script", script],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    seen, buf, kill_at = [], b"", time.monotonic() + 60
    while time.monotonic() < kill_at:
        r, _, _ = select.select([p.stderr], [], [], 0.01)
        if not r:
            continue
        chunk = os.read(p.stderr.fileno(), 4096)
        if not chunk:
            break
        buf += chunk
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1)
            if line.startswith(b"tick "):
                if not seen:
                    kill_at = time.monotonic() + rng.uniform(0.3, 4.0)
                seen.append((time.monotonic(), int(line[5:])))
    killed = time.monotonic()
    p.send_signal(signal.SIGKILL)
    p.wait()
    must = max([v for t, v in seen if killed - t >= 0.5], default=0)
    return must, len(seen)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kills", type=int, default=100)
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "src", "game", "glassfall"))
    ap.add_argument("--fresh-every", type=int, default=10)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--full-disk", action="store_true")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="gf-harness-")
    script = os.path.join(work, "ticks.txt")
    with open(script, "w") as f:
        for i in range(1, 4001):
            f.write(f"set-pref HarnessTick int {i}\nlog tick {i}\nwait-seconds 0.05\n")
    failures, lost_checks = 0, 0
    data = os.path.join(work, "data")
    for k in range(a.kills):
        if k % a.fresh_every == 0:
            shutil.rmtree(data, ignore_errors=True)
        _, before = read_store(os.path.join(data, "prefs.db"))
        level_before = before.get("CurLevel", 1) if before else 1
        must, ticks = one_kill(a.bin, data, script, rng)
        ok, rows = read_store(os.path.join(data, "prefs.db"))
        problems = []
        if ok != "ok":
            problems.append(f"integrity: {ok}")
        if rows.get("HarnessTick", 0) < must:
            problems.append(f"lost writes: HarnessTick {rows.get('HarnessTick')} < {must}")
        if rows.get("CurLevel", 1) < level_before:
            problems.append(f"level went back: {rows.get('CurLevel')} < {level_before}")
        lost_checks += must > 0
        if problems:
            failures += 1
            print(f"kill {k + 1}: " + "; ".join(problems), flush=True)
        elif (k + 1) % 50 == 0:
            print(f"{k + 1} kills, {failures} failures, level {rows.get('CurLevel', 1)}", flush=True)
    print(f"kills: {a.kills}, failures: {failures}, kills checked for lost writes: {lost_checks}")
    if a.full_disk:
        failures += full_disk(a.bin, work)
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)

def full_disk(binary, work):
    """Plays on a 1 MiB tmpfs, fills it mid-run, and checks the end of the run and the store."""
    mnt = os.path.join(work, "tmpfs")
    os.makedirs(mnt)
    if subprocess.call(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mnt]) != 0:
        print("full disk: cannot mount a tmpfs (needs root); skipped")
        return 0
    try:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        p = subprocess.Popen([binary, "--headless", "--realtime", "--autoplay", "--levels", "3", "--data-dir", mnt],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        time.sleep(2)
        with open(os.path.join(mnt, "filler"), "wb") as f:  # until ENOSPC
            try:
                while True:
                    f.write(b"\0" * 65536)
                    f.flush()
            except OSError:
                pass
        _, err = p.communicate(timeout=300)
        err = err.decode(errors="replace")
        os.remove(os.path.join(mnt, "filler"))
        ok, rows = read_store(os.path.join(mnt, "prefs.db"))
        lost_lines = err.count("could not save at exit")
        append_lines = err.count("cannot append to")
        print(f"full disk: exit {p.returncode}, store {ok}, CurLevel {rows.get('CurLevel')}, "
              f"'could not save at exit' lines {lost_lines}, event-file failure lines {append_lines}")
        return 0 if ok == "ok" and lost_lines <= 1 and append_lines <= 2 and p.returncode == 0 else 1
    finally:
        subprocess.call(["umount", mnt])

if __name__ == "__main__":
    main()
