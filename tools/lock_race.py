#!/usr/bin/env python3
"""Two starts racing on one data folder, one of them killed with SIGKILL at a random moment,
N rounds (by hand; figures in docs/store.md):

    python3 tools/lock_race.py [ROUNDS] [GAME]

Each round starts two games at once on the same folder, each writing its own keys
(R<round><a|b>_<i>) a twentieth of a second apart and logging each write, and kills one of them
(or both) at a random moment. Then a third start reads the store back. It must hold:
- every start exits 0, 4 (the folder was taken) or died from the kill;
- at most one of the two played (the other exited 4), never both at once;
- every write logged at least half a second before its game was killed is in the store (the
  store's promise), and every write of a game that ended by itself is;
- the store is never moved aside as broken.
"""
import os, random, signal, subprocess, sys, tempfile, threading, time

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 200
game = sys.argv[2] if len(sys.argv) > 2 else "build-test/src/game/glassfall"
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
data = tempfile.mkdtemp(prefix="gf-lock-race-")
random.seed(1)


def script(r, who):
    lines = []
    for i in range(12):
        lines += [f"set-pref R{r}{who}_{i} int 1", f"log wrote R{r}{who}_{i}", "wait-seconds 0.05"]
    path = os.path.join(data, f"..{os.path.basename(data)}-{who}.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def start(r, who):
    p = subprocess.Popen([game, "--headless", "--realtime", "--data-dir", data, "--script", script(r, who)],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    writes = []  # (time, key)

    def read():
        for line in p.stderr:
            if line.startswith("wrote "):
                writes.append((time.monotonic(), line.split()[1]))
    t = threading.Thread(target=read)
    t.start()
    return p, writes, t


faults = 0
stats = {"a": 0, "b": 0, "busy": 0, "killed": 0, "both": 0}
for r in range(rounds):
    a, b = start(r, "a"), start(r, "b")
    victims = random.choice([[a], [b], [a, b]])
    time.sleep(random.uniform(0.0, 0.9))
    killed_at = time.monotonic()
    for v in victims:
        v[0].send_signal(signal.SIGKILL)
    codes = {}
    for who, (p, writes, t) in (("a", a), ("b", b)):
        p.wait()
        t.join()
        codes[who] = p.returncode
    played = [who for who, c in codes.items() if c != 4]
    if all(c != 4 for c in codes.values()) and a[1] and b[1]:
        print(f"round {r}: both games played at once", codes)
        faults += 1
    for who, c in codes.items():
        if c not in (0, 4, -signal.SIGKILL):
            print(f"round {r}: game {who} exited {c}")
            faults += 1
        stats["busy"] += c == 4
        stats["killed"] += c == -signal.SIGKILL
    dump = os.path.join(data, "dump.json")
    reader = os.path.join(data, f"..{os.path.basename(data)}-read.txt")
    with open(reader, "w") as f:
        f.write(f"dump-prefs {dump}\n")
    check = subprocess.run([game, "--headless", "--data-dir", data, "--script", reader], capture_output=True, text=True, env=env)
    if check.returncode != 0:
        print(f"round {r}: the reading start exited {check.returncode}: {check.stderr[-400:]}")
        faults += 1
        continue
    import json
    with open(dump) as f:
        stored = json.load(f)
    for who, (p, writes, t) in (("a", a), ("b", b)):
        ended_itself = codes[who] == 0
        for when, key in writes:
            if (ended_itself or killed_at - when >= 0.5) and stored.get(key) != 1:
                print(f"round {r}: game {who} lost {key} (written {killed_at - when:.2f} s before the kill)")
                faults += 1
    if any(n.startswith("prefs.db.broken") for n in os.listdir(data)):
        print(f"round {r}: the store was moved aside as broken")
        faults += 1
        break
print(f"{rounds} rounds: {stats['busy']} starts found the folder taken, {stats['killed']} games killed; {faults} faults")
sys.exit(1 if faults else 0)
