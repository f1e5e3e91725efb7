#!/usr/bin/env python3
"""Nodes on two mounts of one board post at once, some killed at random; then the counts.

    nodes.py --programs DIR --mount M1 --mount M2 --work DIR [--nodes 10] [--runs 10]
             [--kill-runs 4] [--posts 5] [--seed N]

Each mount stands for one machine: --nodes nodes on each post --posts articles one after the
other in each of --runs runs, all nodes at once, first every one through corvanto-post (the caller's
keys on its standard input) into the board BOARD-post/ on the volume, then every one through the
door run directly in a node directory of its own (the host's answer and drop file) into BOARD-door/.
In --kill-runs of the runs, chosen at random, a run is SIGKILLed at a random moment of its span
(corvanto-post with its door, the door alone or corvanto-post alone). A door run directly that was
killed or failed is run again on its answer, as a host's next run of that node does. At the end
the waiting room is posted by corvanto-admin and both bulletins are counted. Prints one line per
count and exits 0 when nothing is lost, doubled or torn.
"""

import argparse
import collections
import errno
import glob
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

RETAIN = "9999"  # the bulletins carry every article of the check
HUNG = 300  # seconds: a program running longer than this is a fault
KILL_CHANCE = 0.3  # of each program started in a run with kills
COMMIT_SPAN = 0.01  # seconds: a kill in the commit comes this long at most after its marker

POSTED = "Done. The article is posted"
LATER = "will be posted later"
REFUSED = "not available right now"
NOT_SAVED = "could not be saved: nothing was posted"


def lines(*rows):
    return "".join(row + "\r\n" for row in rows).encode("ascii")


def door32(name):
    return lines("2", "5", "38400", "Test BBS", "1", name, name.replace(" ", ""), "30", "60", "1",
                 "1")


def dorinfo(first, last):
    return lines("TEST BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", first, last,
                 "PORTLAND, OR", "1", "100", "60")


class Check:
    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.lock = threading.Lock()
        self.told = {}  # token -> what the caller was told (or how the door ended)
        self.killed = {"post": collections.Counter(), "door": collections.Counter()}
        self.durations = {"post": [], "door": []}
        self.hung = []
        self.sessions = set()  # one for each program started, its children in it
        self.errors = []  # a node that could not go on
        self.program = {name: os.path.join(os.path.abspath(args.programs), name)
                        for name in ("corvanto", "corvanto-post", "corvanto-admin")}

    def board(self, mount, mode):
        return os.path.join(mount, "BOARD-" + mode)

    def kill_plan(self, mode, kills):
        """None, or (seconds after the start, what to kill) for one program."""
        with self.lock:
            if not kills or self.random.random() >= KILL_CHANCE:
                return None
            known = self.durations[mode]
            span = 2 * statistics.median(known) if known else 1.0
            targets = ["group", "door", "post"] if mode == "post" else ["group"]
            targets += ["commit"] * len(targets)  # the commit's window is short: aimed at
            target = self.random.choice(targets)
            if target == "commit":  # the seconds after the door marked its commit
                return self.random.uniform(0, COMMIT_SPAN), target
            return self.random.uniform(0, span), target

    def run(self, mode, argv, cwd, keys, log, kills):
        """Runs one program, killed as planned; its exit status (negative: a signal) and output."""
        plan = self.kill_plan(mode, kills)
        began = time.monotonic()
        child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=log, start_new_session=True)
        with self.lock:
            self.sessions.add(child.pid)
        deadline = plan[0] if plan and plan[1] != "commit" else HUNG
        struck = False
        watcher = None
        if plan and plan[1] == "commit":
            watcher = CommitKill(child, plan[0], mode == "post", argv_board(argv))
            watcher.start()
        try:
            output, _ = child.communicate(keys, timeout=deadline)
        except subprocess.TimeoutExpired:
            if plan:
                struck = self.strike(child, plan[1])
                try:
                    output, _ = child.communicate(timeout=HUNG)
                except subprocess.TimeoutExpired:
                    output = b""
            if child.poll() is None:
                with self.lock:
                    self.hung.append(" ".join(argv))
                os.killpg(child.pid, signal.SIGKILL)
                output, _ = child.communicate()
        took = time.monotonic() - began
        if watcher:
            watcher.join()
            struck = watcher.struck
        with self.lock:
            if struck:
                self.killed[mode][plan[1]] += 1
            else:
                self.durations[mode].append(took)
        return child.returncode, output.decode("latin-1"), struck

    def strike(self, child, target):
        """SIGKILLs the program's group, its door or the program alone; False if all had ended."""
        if child.poll() is not None:
            return False
        if target == "door":
            doors = children_of(child.pid)
            if doors:
                for pid in doors:
                    os.kill(pid, signal.SIGKILL)
                return True
            target = "post"
        try:
            if target == "group":
                os.killpg(child.pid, signal.SIGKILL)
            else:
                os.kill(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            return False
        return True

    def post_node(self, run, node, mount, kills):
        home = os.path.join(self.args.work, "nodes", f"post-{node:02d}")
        os.makedirs(home, exist_ok=True)
        with open(os.path.join(home, "DOOR32.SYS"), "wb") as drop:
            drop.write(door32(f"Node {node:02d}"))
        argv = [self.program["corvanto-post"], "--charset", "cp437", "--dropfile", "DOOR32.SYS",
                "--textfiles", self.board(mount, "post"), RETAIN]
        with open(os.path.join(self.args.work, "logs", f"post-{node:02d}.log"), "ab") as log:
            for number in range(self.args.posts):
                token = f"p{run:02d}-{node:02d}-{number}"
                keys = f"Article {token}\rA line from node {node:02d}.\r/S\r".encode("ascii")
                status, output, struck = self.run("post", argv, home, keys, log, kills)
                if status < 0:
                    told = "killed"
                elif POSTED in output and status == 0:
                    told = "posted"
                elif LATER in output:
                    told = "later"
                elif REFUSED in output:
                    told = "refused"
                elif NOT_SAVED in output:
                    told = "not saved"
                else:
                    told = f"status {status}"
                with self.lock:
                    self.told[token] = told

    def door_node(self, run, node, mount, kills):
        home = os.path.join(self.args.work, "nodes", f"door-{node:02d}")
        os.makedirs(home, exist_ok=True)
        answer = os.path.join(home, "CORVANTO.ASW")
        with open(os.path.join(home, "DORINFO1.DEF"), "wb") as drop:
            drop.write(dorinfo("NODE", f"D{node:02d}"))
        tail = f"/TXTFILES({self.board(mount, 'door')})"
        with open(os.path.join(self.args.work, "logs", f"door-{node:02d}.log"), "ab") as log:
            for number in range(self.args.posts):
                token = f"d{run:02d}-{node:02d}-{number}"
                with open(answer, "wb") as written:
                    written.write(lines(f"Article {token}", f"A line from node {node:02d}."))
                told = "failed"
                for _ in range(20):  # the host's next runs of the node, until the answer is used
                    status, _, _ = self.run("door", [self.program["corvanto"], RETAIN, tail], home,
                                            b"", log, kills)
                    if status == 0 and not os.path.exists(answer):
                        told = "posted"
                        break
                with self.lock:
                    self.told[token] = told

    def guarded(self, work, *args):
        try:
            work(*args)
        except Exception as error:  # the node stops; the check fails and says why
            with self.lock:
                self.errors.append(f"node {args[1]}: {error!r}")

    def one_run(self, mode, run, kills):
        work = self.post_node if mode == "post" else self.door_node
        threads = []
        for index, mount in enumerate(self.args.mount):
            for slot in range(self.args.nodes):
                node = index * self.args.nodes + slot + 1
                threads.append(threading.Thread(target=self.guarded, args=(work, run, node, mount,
                                                                           kills)))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        settle(self.sessions)

    def flush(self):
        """Posts what waits, as the sysop's tool does, up to five times while something still
        waits: what the first try that failed said, how many tries it took and what is left."""
        board = self.board(self.args.mount[0], "post")
        said, tries = [], 0
        while tries < 5 and (tries == 0 or self.waiting("post")):
            tries += 1
            done = subprocess.run([self.program["corvanto-admin"], "--textfiles", board,
                                   "waiting", "post"], capture_output=True, timeout=HUNG)
            if done.returncode != 0 and not said:
                said = done.stdout.decode("latin-1").strip().splitlines()[-1:]
                said += [line for line in done.stderr.decode("latin-1").splitlines()
                         if "failed" in line][:1]
            time.sleep(2)
        return said, tries, len(self.waiting("post"))

    def count(self, mode):
        board = self.board(self.args.mount[0], mode)
        found = {}
        for name in ("NEWS.ANS", "NEWS.ASC"):
            text = read_again(os.path.join(board, name))
            found[name] = re.findall(r"Article (" + mode[0] + r"\d\d-\d\d-\d+)", text)
        tokens = {token: told for token, told in self.told.items() if token[0] == mode[0]}
        ans, asc = found["NEWS.ANS"], found["NEWS.ASC"]
        counts = {
            "posts": len(tokens),
            "in both bulletins": len(set(ans) & set(asc)),
            "told posted": sum(1 for told in tokens.values() if told == "posted"),
            "told later": sum(1 for told in tokens.values() if told == "later"),
            "refused": sum(1 for told in tokens.values() if told == "refused"),
            "told not saved": sum(1 for told in tokens.values() if told == "not saved"),
            "callers killed": sum(1 for told in tokens.values() if told == "killed"),
            "programs killed": sum(self.killed[mode].values()),
            "killed, by what": ", ".join(f"{target} {times}" for target, times in
                                         sorted(self.killed[mode].items())) or "none",
            "other ends": sum(1 for told in tokens.values()
                              if told not in ("posted", "later", "refused", "not saved",
                                              "killed")),
        }
        # A caller told the article is posted or saved must find it once; a killed caller's
        # article stands once or not at all; one that was refused is not posted.
        must = {token for token, told in tokens.items() if told in ("posted", "later")}
        waiting = self.waiting(mode)
        counts["left waiting"] = len(waiting)
        counts["lost"] = len(must - (set(ans) | set(asc) | waiting))
        counts["doubled"] = sum(1 for token in set(ans) | set(asc)
                                if ans.count(token) > 1 or asc.count(token) > 1)
        counts["torn"] = len(set(ans) ^ set(asc))  # an article in one bulletin only
        counts["order differs"] = int(dedup(ans) != dedup(asc))
        counts["posted though refused"] = sum(
            1 for token, told in tokens.items()
            if told in ("refused", "not saved") and token in set(ans) | set(asc))
        counts["unknown in bulletins"] = len(set(ans + asc) - set(tokens))
        return counts, found

    def waiting(self, mode):
        """The articles still in the waiting room."""
        found = set()
        for answer in glob.glob(os.path.join(self.board(self.args.mount[0], mode), "NEWS.WAIT", "*",
                                             "CORVANTO.ASW")):
            found.update(re.findall(r"Article (" + mode[0] + r"\d\d-\d\d-\d+)",
                                    read_again(answer)))
        return found

    def stale(self, mode):
        """Which clients still cannot open a bulletin, five seconds after the last run."""
        stuck = []
        for number, mount in enumerate(self.args.mount, 1):
            for name in ("NEWS.ANS", "NEWS.ASC"):
                try:
                    read_again(os.path.join(self.board(mount, mode), name))
                except OSError as error:
                    stuck.append(f"{name} on machine {number}: {error.strerror}")
        return "; ".join(stuck) or "every client reads both"

    def check_board(self, mode):
        board = self.board(self.args.mount[1], mode)
        done = subprocess.run([self.program["corvanto-admin"], "--textfiles", board, "check"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=HUNG)
        return "; ".join(done.stdout.decode("latin-1").strip().splitlines())

    def reasons(self, mode):
        """The sysop's lines of refusals and of entries left waiting, by how often each came."""
        seen = collections.Counter()
        for name in glob.glob(os.path.join(self.args.work, "logs", mode + "-*.log")):
            with open(name, encoding="latin-1") as log:
                for line in log:
                    said = re.sub(r"^\S+ \S+ \S+?\[\d+\]: ", "", line.strip())
                    if not re.match(r"(refused|left waiting|stopped|failed)", said) and \
                            "error" not in said.lower():
                        continue
                    said = re.sub(r"\d{8}-\d{6}-\d{4}-\d+", "ENTRY", said)
                    said = re.sub(r"[0-9A-F]{6,}", "HEX", said)
                    for number, mount in enumerate(self.args.mount, 1):
                        said = said.replace(os.path.normpath(mount), f"MACHINE{number}")
                    seen[said] += 1
        return seen.most_common(8)


def children_of(pid):
    """The processes that any thread of process `pid` started."""
    found = []
    for task in glob.glob(f"/proc/{pid}/task/*/children"):
        try:
            with open(task) as children:
                found += [int(child) for child in children.read().split()]
        except OSError:
            pass
    return found


def argv_board(argv):
    """The board's directory from a program's arguments."""
    for number, word in enumerate(argv):
        if word == "--textfiles":
            return argv[number + 1]
        if word.startswith("/TXTFILES("):
            return word[len("/TXTFILES("):-1]
    return "."


class CommitKill(threading.Thread):
    """SIGKILLs a door a moment after it wrote its new bulletins and marked its commit: in its
    renames, or between them and the removal of its answer."""

    def __init__(self, child, delay, inside, board):
        super().__init__(daemon=True)
        self.child, self.delay, self.inside, self.board = child, delay, inside, board
        self.struck = False

    def committing(self):
        """True once the board holds a commit's marker: its renames are under way."""
        try:
            return any(name.endswith(".CMT") for name in os.listdir(self.board))
        except OSError:
            return False

    def doors(self):
        if not self.inside:
            return [self.child.pid]
        found = []
        for pid in children_of(self.child.pid):  # not the start-up check's --version run
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    if b"--version" not in cmdline.read():
                        found.append(pid)
            except OSError:
                pass
        return found

    def run(self):
        wrote = set()  # the doors seen writing their new bulletins
        while self.child.poll() is None:
            for pid in self.doors():
                try:
                    names = [os.readlink(f"/proc/{pid}/fd/{fd}") for fd in
                             os.listdir(f"/proc/{pid}/fd")]
                except OSError:
                    continue
                if any(name.endswith(".TMP") for name in names):
                    wrote.add(pid)
                elif pid in wrote and self.committing():  # this door's renames are under way
                    time.sleep(self.delay)
                    try:
                        os.kill(pid, signal.SIGKILL)
                        self.struck = True
                    except ProcessLookupError:
                        pass
                    return
            time.sleep(0.0005)


def read_again(path):
    """A bulletin's text; read again while the client answers with a replaced file's handle."""
    for _ in range(50):
        try:
            with open(path, "rb") as bulletin:
                return bulletin.read().decode("latin-1")
        except FileNotFoundError:
            return ""
        except OSError as error:
            if error.errno != errno.ESTALE:
                raise
            time.sleep(0.1)
    raise OSError(errno.ESTALE, "still a stale file handle", path)


def dedup(tokens):
    seen = []
    for token in tokens:
        if token not in seen:
            seen.append(token)
    return seen


def settle(sessions):
    """Waits for every program of these sessions still running (a door whose corvanto-post was
    killed) to end."""
    for _ in range(HUNG * 10):
        running = False
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            running = running or int(fields[3]) in sessions
        if not running:
            return
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", required=True)
    parser.add_argument("--mount", action="append", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--nodes", type=int, default=10)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--kill-runs", type=int, default=4)
    parser.add_argument("--posts", type=int, default=5)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--modes", default="post,door")
    args = parser.parse_args()
    os.makedirs(os.path.join(args.work, "logs"), exist_ok=True)
    for mode in args.modes.split(","):
        os.makedirs(os.path.join(args.mount[0], "BOARD-" + mode), exist_ok=True)

    check = Check(args)
    kill_runs = set(check.random.sample(range(1, args.runs + 1), args.kill_runs))
    print(f"seed {args.seed}; {len(args.mount)} mounts x {args.nodes} nodes, {args.runs} runs of "
          f"{args.posts} posts a node, SIGKILLs in runs {sorted(kill_runs)}", flush=True)
    failed = False
    for mode in args.modes.split(","):
        began = time.monotonic()
        for run in range(1, args.runs + 1):
            check.one_run(mode, run, run in kill_runs)
        if mode == "post":
            said, tries, left = check.flush()
            print(f"post: corvanto-admin waiting post: {tries} tries, {left} still wait"
                  + (f"; the first that failed: {' / '.join(said)}" if said else ""))
        took = time.monotonic() - began
        counts, _ = check.count(mode)
        via = "corvanto-post" if mode == "post" else "the door run directly"
        print(f"{mode}: through {via}, {took:.0f} s")
        for name, value in counts.items():
            print(f"{mode}: {name}: {value}")
        print(f"{mode}: corvanto-admin check: {check.check_board(mode)}")
        print(f"{mode}: opening the bulletins again: {check.stale(mode)}")
        for said, times in check.reasons(mode):
            print(f"{mode}: logged {times} x: {said}")
        bad = counts["lost"] or counts["doubled"] or counts["torn"] or counts["order differs"]
        bad = bad or counts["unknown in bulletins"] or counts["left waiting"]
        bad = bad or counts["posted though refused"] or counts["other ends"]
        expected = args.runs * args.posts * args.nodes * len(args.mount)
        bad = bad or counts["posts"] != expected
        if mode == "door":
            bad = bad or counts["in both bulletins"] != counts["posts"]
        failed = failed or bool(bad)
    if check.errors:
        print(f"nodes that could not go on: {len(check.errors)}; the first: {check.errors[0]}")
        failed = True
    if check.hung:
        print(f"hung (killed after {HUNG} s): {len(check.hung)}")
        failed = True
    sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
