#!/usr/bin/python3
"""check.py RAW POSTER SUBJECT [EARLIER_SUBJECT [VERBATIM]]: render what the caller saw (from the
bulletin's own 0Ch, as clear + home) on a tall pyte screen and assert: the box around the new article
(top corner, tab with the subject, side bars at one column on every row, bottom corner), the default
colours (title 1;32, border 1;33 on 44, subject 1;37 on 44, body 1;36 on 44), the poster line naming
POSTER, EARLIER_SUBJECT below the box, and VERBATIM shown as written inside it."""
import sys, os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from screencheck import around_title, draw, Findings
raw, poster, subject = sys.argv[1], sys.argv[2], sys.argv[3]
earlier = sys.argv[4] if len(sys.argv) > 4 else None
verbatim = sys.argv[5] if len(sys.argv) > 5 else None
# the bulletin begins with 0Ch, which the host sends as its own clear (ESC[2J)
f = Findings(draw(around_title(open(raw, 'rb').read()), 400))
rows, fail, attr = f.rows, f.fail, f.attr
def find(s, after=-1):
    p = f.find(s, after); return None if p is None else p[0]
title = find('Corvanto by Marbelthorn')
if title is not None and attr(title, rows[title].find('Corvanto')) != ('green', 'default', True):
    fail.append('title attr %r' % (attr(title, rows[title].find('Corvanto')),))
tab = find('┤  ' + subject + '  ├')
who = find('│ Posted by ' + poster + ' on ')
if tab is not None:
    top = rows[tab]; x = top.find('┤')
    if attr(tab, x) != ('brown', 'blue', True): fail.append('border attr %r' % (attr(tab, x),))
    if attr(tab, x + 3) != ('white', 'blue', True): fail.append('subject attr %r' % (attr(tab, x + 3),))
    if not any(ch in top for ch in '┌╔╒╓'): fail.append('no top corner on the tab row: %r' % top)
    col = min([top.find(ch) for ch in '┌╔╒╓' if ch in top] or [0])
    right = max(top.rfind(ch) for ch in '┐╗╕╖')
    bottom = next((y for y in range(tab + 1, len(rows)) if len(rows[y]) > col and rows[y][col] in '└╚╘╙'), None)
    if bottom is None: fail.append('no bottom corner below the tab')
    else:
        for y in range(tab + 1, bottom):
            r = rows[y]
            if len(r) <= right or r[col] != '│' or r[right] != '│':
                fail.append('row %d: side bars not at columns %d and %d: %r' % (y + 1, col, right, r))
            elif 'Posted by' not in r and r[col + 2:col + 3] != ' ' and r[col + 2:col + 3]:
                if attr(y, col + 2) != ('cyan', 'blue', True): fail.append('body attr row %d %r' % (y + 1, attr(y, col + 2)))
        if len(rows[bottom]) <= right or rows[bottom][right] not in '┘╝╛╜': fail.append('bottom right corner moved: %r' % rows[bottom])
        if who is not None:
            if not (tab < who < bottom): fail.append('poster line outside the box')
            elif attr(who, rows[who].find('Posted')) != ('white', 'blue', True): fail.append('poster attr %r' % (attr(who, rows[who].find('Posted')),))
        if verbatim:
            v = find(verbatim)
            if v is not None and not (tab < v < bottom): fail.append('%r outside the box' % verbatim)
    if earlier:
        find('  ' + earlier, after=bottom or tab)
f.done()
