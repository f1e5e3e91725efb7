#!/usr/bin/python3
"""check.py RAW CHARSET POSTER SUBJECT [EARLIER_SUBJECT]: render what the caller saw of the news
(from the bulletin's own 0Ch, taken as clear + home the way ANSI-BBS terminals do) on a tall pyte
screen, decoded as the caller's terminal does (cp437 or utf-8), and assert: the title, the box
around the new article (top corner, the tab with the subject at column 15, side bars, bottom
corner), the default colours (title 1;32, border 1;33 on 44, subject 1;37, body 1;36, closing
prompt magenta), the poster line naming POSTER inside the box, EARLIER_SUBJECT below it, and
the text LITERAL (environment) on the screen as it stands."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tclient import TolerantScreen
import pyte

raw, charset, poster, subject = sys.argv[1:5]
earlier = sys.argv[5] if len(sys.argv) > 5 else None
data = open(raw, 'rb').read()
data = data[data.rfind(b'\x0c'):] if b'\x0c' in data else data
data = data.replace(b'\x0c', b'\x1b[2J\x1b[H')
scr = TolerantScreen(80, 300)
pyte.Stream(scr).feed(data.decode(charset, 'replace'))
rows = [r.rstrip() for r in scr.display]
fail = []


def find(s, after=-1):
    for y, r in enumerate(rows):
        x = r.find(s)
        if y > after and x >= 0:
            return y, x
    fail.append('not shown: %r' % s)
    return None


def attr(y, x):
    ch = scr.buffer[y][x]
    return (ch.fg, ch.bg, ch.bold)


def expect(what, y, x, want):
    if attr(y, x) != want:
        fail.append('%s at row %d column %d: %r, not %r' % (what, y + 1, x + 1, attr(y, x), want))


title = find('Corvanto by Marbelthorn')
if title:
    expect('title', *title, ('green', 'default', True))
tab = find('┤  ' + subject + '  ├')
who = find('│ Posted by ' + poster + ' on ')
bottom = None
if tab:
    y, x = tab
    expect('border', y, x, ('brown', 'blue', True))
    expect('subject', y, x + 3, ('white', 'blue', True))
    if x != 15:
        fail.append('tab at column %d, not 16' % (x + 1))
    top = rows[y]
    col = min([top.find(ch) for ch in '┌╔╒╓' if ch in top] or [-1])
    if col < 0:
        fail.append('no top corner on the tab row: %r' % top)
    bottom = next((b for b in range(y + 1, len(rows))
                   if col >= 0 and len(rows[b]) > col and rows[b][col] in '└╚╘╙'), None)
    if bottom is None:
        fail.append('no bottom corner below the tab')
    else:
        for b in range(y + 1, bottom):
            if '│' not in rows[b]:
                fail.append('row %d inside the box has no side bar: %r' % (b + 1, rows[b]))
            elif rows[b].startswith('     │ ') and rows[b][7:8] not in (' ', '') and 'Posted by' not in rows[b]:
                expect('body', b, 7, ('cyan', 'blue', True))
        if who and not (y < who[0] < bottom):
            fail.append('poster line outside the box')
    if who:
        expect('poster line', who[0], who[1] + 2, ('white', 'blue', True))
    if earlier:
        find('  ' + earlier + '  ', after=bottom if bottom is not None else y)
if os.environ.get('LITERAL'):   # a line of host codes as the caller typed it, shown as typed
    find(os.environ['LITERAL'])
closing = find('Press [Enter] to Continue:')
if closing and attr(*closing)[0] != 'magenta':
    fail.append('closing prompt colour %r' % (attr(*closing),))
print('\n'.join(fail) if fail else 'CHECK OK')
sys.exit(1 if fail else 0)
