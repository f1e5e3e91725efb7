"""What the checks share to judge a captured news display: the stream cut to the bulletin, drawn
on a pyte screen the way an ANSI-BBS terminal draws it (0Ch is clear + home), and the findings
gathered while the check looks at rows and colours."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tclient import TolerantScreen
import pyte

CLEAR = b'\x1b[2J\x1b[H'
TITLE = 'Corvanto by Marbelthorn'


def from_last_ff(data):
    """from the bulletin's own 0Ch: the last one the caller was sent"""
    return data[data.rfind(b'\x0c'):] if b'\x0c' in data else data


def around_title(data):
    """from the last clear before the bulletin's title to the next one after it (a host that sends
    the bulletin's 0Ch as its own clear, then its menu again after another)"""
    data = data.replace(b'\x0c', CLEAR)
    t = data.find(TITLE.encode('cp437'))
    if t < 0:
        return data
    data = data[max(data.rfind(b'\x1b[2J', 0, t), 0):]
    nxt = data.find(b'\x1b[2J', data.find(TITLE.encode('cp437')))
    return data if nxt < 0 else data[:nxt]


def draw(data, rows, charset='cp437'):
    """the screen of an 80-column terminal of `rows` rows after data"""
    scr = TolerantScreen(80, rows)
    pyte.Stream(scr).feed(data.replace(b'\x0c', CLEAR).decode(charset, 'replace'))
    return scr


class Findings:
    """Looks at a drawn screen and keeps what is wrong; done() prints it and ends the check."""

    def __init__(self, scr, missing='not shown: %r'):
        self.scr = scr
        self.rows = [r.rstrip() for r in scr.display]
        self.fail = []
        self.missing = missing

    def find(self, s, after=-1):
        """(row, column) of s on the first row below `after` that holds it, else noted as missing"""
        for y, r in enumerate(self.rows):
            x = r.find(s)
            if y > after and x >= 0:
                return y, x
        self.fail.append(self.missing % s)
        return None

    def attr(self, y, x):
        ch = self.scr.buffer[y][x]
        return (ch.fg, ch.bg, ch.bold)

    def expect(self, what, y, x, want):
        if self.attr(y, x) != want:
            self.fail.append('%s at row %d column %d: %r, not %r' % (what, y + 1, x + 1, self.attr(y, x), want))

    def done(self):
        print('\n'.join(self.fail) if self.fail else 'CHECK OK')
        sys.exit(1 if self.fail else 0)
