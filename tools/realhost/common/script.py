"""What a scripted caller does at a host's prompts: wait for a prompt on the cursor's row, answer it,
keep screens and raw streams in its OUT folder, and leave stuck.txt when the host shows something
else."""
import os

from tclient import render


class Script:
    def __init__(self, client, out):
        self.c, self.out = client, out

    def shot(self, name):
        self.c.snapshot(os.path.join(self.out, name + '.txt'))

    def prompt(self, pattern, timeout=20):
        """Waits for pattern on the cursor's row (the host's prompt), else leaves stuck.txt."""
        try:
            self.c.wait(r'(?m)' + pattern, timeout)
        except TimeoutError:
            self.shot('stuck')
            raise SystemExit('waited for %r (see stuck.txt):\n%s' % (pattern, render(self.c.screen)))
        self.c.settle(0.5, 5)

    def answer(self, pattern, keys):
        self.prompt(pattern)
        self.c.send(keys)

    def saved(self, name, start):
        """keeps what the host sent from start on"""
        with open(os.path.join(self.out, name), 'wb') as f:
            f.write(bytes(self.c.data[start:]))

    def log_off(self, keys, seconds):
        """sends the log-off keys one at a time and tells whether the host closed the call within
        seconds"""
        for i, key in enumerate(keys):
            if i:
                self.c.settle(1.5, 10)
            self.c.send(key)
        try:
            self.c.pump(seconds)
            print('connection still open after log-off')
        except EOFError:
            print('logged off: host closed the connection')
