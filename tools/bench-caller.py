#!/usr/bin/env python3
"""bench-caller: a caller at a terminal for `make bench`. Starts a program on
a new pseudo-terminal, waits for its first "Subject: " prompt (a terminal
that never answers any question), then, unless told only to wait for the
prompt, types an article and /S and waits for the program to end. Writes one
line to REPORT: microseconds from the start to the first prompt,
microseconds from the /S to the end, the peak resident memory in KiB of the
largest process of the run (the program or a child it waited for), and the
exit status.

    bench-caller.py REPORT [--prompt-only] PROGRAM [ARGUMENT]...
"""
import os
import pty
import select
import sys
import time


def read_until(fd, text, seconds):
    seen = b""
    end = time.monotonic() + seconds
    while text not in seen:
        left = end - time.monotonic()
        ready, _, _ = select.select([fd], [], [], max(0.0, left))
        if not ready:
            raise SystemExit("bench-caller: no %r within %d s; last: %r" % (text, seconds, seen[-200:]))
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            raise SystemExit("bench-caller: the program ended before %r: %r" % (text, seen[-200:]))
        seen += chunk


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        raise SystemExit(__doc__)
    report = args.pop(0)
    prompt_only = args[0] == "--prompt-only"
    if prompt_only:
        args.pop(0)
    started = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execv(args[0], args)
        finally:
            os._exit(127)
    read_until(fd, b"Subject: ", 60)
    prompted = time.monotonic()
    saved = prompted
    if prompt_only:
        os.kill(pid, 9)
    else:
        os.write(fd, b"Net meeting on Friday\rWe meet at the library at 7 pm.\r")
        time.sleep(0.02)  # the lines echoed; the clock starts at the /S
        saved = time.monotonic()
        os.write(fd, b"/S\r")
        while True:
            try:
                ready, _, _ = select.select([fd], [], [], 120)
                if not ready or not os.read(fd, 65536):
                    break
            except OSError:
                break
    _, status, usage = os.wait4(pid, 0)
    ended = time.monotonic()
    code = os.waitstatus_to_exitcode(status)
    with open(report, "w") as out:
        out.write("%d %d %d %d\n" % ((prompted - started) * 1e6, (ended - saved) * 1e6,
                                     usage.ru_maxrss, 0 if prompt_only else code))


if __name__ == "__main__":
    main()
