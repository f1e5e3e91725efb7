#!/usr/bin/python3
"""Scripted callers of the plain-socket board (tools/socket-board).

Each caller runs Debian's telnet inside the board's root on a pseudo-terminal
of 80 x 25, whose screen an independent terminal emulator (pyte) renders from
the bytes the caller's terminal receives: as CP437, as BBS terminals take
them, or as UTF-8, as the terminals of today do. The terminal answers a
cursor-position request from the rendered cursor, as a real one does.

Usage: socket-board-caller.py ROOT PORT PHASE
  PHASE two:  Ann Lee posts; Bob Hale posts and reads; Ann Lee reads.
  PHASE one:  Cy Ward, on a UTF-8 terminal, posts and reads (the news then
              holds all three).
Prints each reader's screen at the bulletin's wait, then "result: PASS" or
"result: FAIL" with the reasons; the exit status is 0 only on PASS.
"""
import codecs
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

import pyte

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


class Caller:
    def __init__(self, root, port, name, charset="cp437"):
        self.name = name
        self.charset = charset
        self.decoder = codecs.getincrementaldecoder(charset)(errors="replace")
        pid, fd = pty.fork()
        if pid == 0:
            os.execv("/usr/sbin/chroot",
                     ["chroot", root, "/usr/bin/env", "-i", "TERM=ansi", "HOME=/root",
                      "/usr/bin/telnet", "127.0.0.1", str(port)])
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd = pid, fd
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()
        self.mark = 0  # where the text looked for next may start
        self.closed = False

    def _read(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return False
        self.raw += data
        # The terminal answers each cursor-position request where it stands.
        pieces = data.split(b"\x1b[6n")
        for index, piece in enumerate(pieces):
            self.stream.feed(self.decoder.decode(piece))
            if index < len(pieces) - 1:
                row, column = self.screen.cursor.y + 1, self.screen.cursor.x + 1
                os.write(self.fd, f"\x1b[{row};{column}R".encode())
        return True

    def expect(self, text, seconds=20):
        """Reads until `text` comes after the last mark; False after `seconds`."""
        wanted = text.encode(self.charset)
        deadline = time.monotonic() + seconds
        while wanted not in self.raw[self.mark:]:
            left = deadline - time.monotonic()
            if left <= 0 or self.closed or not self._read(left):
                if wanted not in self.raw[self.mark:]:
                    return False
        self.mark = self.raw.index(wanted, self.mark) + len(wanted)
        return True

    def expect_any(self, texts, seconds=20):
        """Reads until one of `texts` comes after the last mark; gives it, or None."""
        wanted = [text.encode(self.charset) for text in texts]
        deadline = time.monotonic() + seconds
        while True:
            found = [(self.raw.index(w, self.mark), w) for w in wanted if w in self.raw[self.mark:]]
            if found:
                at, text = min(found)
                self.mark = at + len(text)
                return text.decode(self.charset)
            left = deadline - time.monotonic()
            if left <= 0 or self.closed or not self._read(left):
                if not any(w in self.raw[self.mark:] for w in wanted):
                    return None

    def type(self, keys):
        os.write(self.fd, keys.encode(self.charset))

    def step(self, keys, answer):
        self.type(keys)
        return check(self.expect(answer), f"{self.name}: no {answer!r} after {keys!r}:\n"
                     + self.text())

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display).rstrip()

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def call_in(root, port, name, charset="cp437"):
    caller = Caller(root, port, name, charset)
    check(caller.expect("Your name: "), f"{name}: no name prompt:\n{caller.raw[-2000:]!r}")
    caller.step(name + "\r", "Your choice: ")
    return caller


def post(caller, subject, body):
    caller.step("p", "Subject: ")
    caller.step(subject + "\r", " 1: ")
    caller.step(body + "\r", " 2: ")
    # The door runs and tells its progress; then the menu again.
    caller.step("/S\r", "Your choice: ")


MORE = "More? (Y)es, (N)o, (C)ontinuous"
BOX = set(chr(code) for code in range(0x2500, 0x2580))


def read_news(caller, articles):
    """R; checks the screen at the bulletin's closing wait, then goes on."""
    name = caller.name
    start = len(caller.raw)
    # News longer than the screen pauses at each screenful: what each
    # screen showed counts.
    caller.type("r")
    lines = []
    while True:
        found = caller.expect_any([MORE, "Press [Enter] to Continue: "])
        if not check(found, f"{name}: no 'Press [Enter] to Continue: ' after 'r':\n"
                     + caller.text()):
            return
        lines += caller.screen.display
        if found != MORE:
            break
        caller.type(" ")
    print(f"--- {name}'s screen ({caller.charset} terminal) at the bulletin's wait ---")
    print(caller.text())
    print("---")
    # Two articles and the header fit on the screen; more scroll it away.
    if len(articles) <= 2:
        check(lines[0].startswith("Corvanto by Marbelthorn"),
              f"{name}: the clear (0Ch) did not put the header on the top row")
    check(not any("Your choice" in line for line in lines),
          f"{name}: the menu is still on the screen: 0Ch did not clear it")
    for subject, poster in articles:
        check(any(subject in line for line in lines), f"{name}: {subject!r} not shown")
        rows = [line for line in lines if f"Posted by {poster} on " in line]
        if check(rows, f"{name}: no 'Posted by {poster}' row"):
            row = rows[0]
            check(row[5] in BOX and row[73] in BOX,
                  f"{name}: the row of {poster} stands in no box: {row!r}")
    check(sum(1 for line in lines if line[5:6] in BOX) >= 4 * len(articles),
          f"{name}: fewer box rows than the articles need")
    sent = bytes(caller.raw[start:])
    # The board asked the terminal and sends the box in the terminal's set.
    check("\u2500\u2500\u2500".encode(caller.charset) in sent,
          f"{name}: the box did not come in {caller.charset}")
    check(not any(code in sent for code in (b"\x01", b"\x02", b"\x0c", b"\x1a")),
          f"{name}: a host code reached the terminal")
    # The wait holds: nothing comes until the caller presses Enter.
    check(not caller.expect("Your choice", 3),
          f"{name}: the menu came without a key: the wait (01h) was not honoured")
    caller.mark = len(caller.raw)
    caller.type("\r")
    # A last screen not seen whole waits once more before the menu.
    if caller.expect_any(["Your choice: ", "Press [Enter] to continue:"]) != "Your choice: ":
        caller.step("\r", "Your choice: ")


def leave(caller):
    caller.step("l", "Goodbye.")
    check(caller.expect("Connection closed by foreign host"),
          f"{caller.name}: the connection stayed open after L")
    check(b"]: " not in caller.raw, f"{caller.name}: a log line reached the caller")
    caller.close()


def main():
    root, port, phase = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    ann = ("Meeting at the library", "Ann Lee")
    bob = ("Modems for sale", "Bob Hale")
    cy = ("Net night moved", "Cy Ward")
    if phase == "two":
        first = call_in(root, port, "Ann Lee")
        post(first, ann[0], "Thursday at 7, room 2.")
        second = call_in(root, port, "Bob Hale")
        post(second, bob[0], "Two 2400 baud modems, boxed.")
        read_news(second, [ann, bob])
        read_news(first, [ann, bob])
        leave(second)
        leave(first)
    else:
        third = call_in(root, port, "Cy Ward", "utf-8")
        post(third, cy[0], "Friday this week.")
        read_news(third, [ann, bob, cy])
        leave(third)
    for failure in failures:
        print("FAIL:", failure)
    print("result:", "FAIL" if failures else "PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
