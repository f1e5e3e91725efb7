#!/usr/bin/python3
"""news-check.py RAW CHARSET POSTER SUBJECT [EARLIER_SUBJECT]: render what the caller saw of the news
(from the bulletin's own 0Ch, taken as clear + home the way ANSI-BBS terminals do) on a tall pyte
screen, decoded as the caller's terminal does (cp437 or utf-8), and assert: the title, the box
around the new article (top corner, the tab with the subject at column 15, side bars, bottom
corner), the default colours (title 1;32, border 1;33 on 44, subject 1;37, body 1;36, closing
prompt magenta), the poster line naming POSTER inside the box, EARLIER_SUBJECT below it, and
the text LITERAL (environment) on the screen as it stands."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screencheck import from_last_ff, draw, Findings

raw, charset, poster, subject = sys.argv[1:5]
earlier = sys.argv[5] if len(sys.argv) > 5 else None
f = Findings(draw(from_last_ff(open(raw, 'rb').read()), 300, charset))
rows, fail, find, attr, expect = f.rows, f.fail, f.find, f.attr, f.expect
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
f.done()
