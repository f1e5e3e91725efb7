#!/usr/bin/python3
"""Scripted Synchronet caller over telnet.  Logs in as HANDLE/PW, opens the external programs (X),
the Main section, and the program named ENTRY.  MODE=post: posts SUBJECT + the BODY lines (| between
lines), /S, then runs "Read News" (the page's display module) and keeps what it showed;
MODE=read: keeps what ENTRY shows; MODE=cut: keeps what ENTRY answers (a refused post).
Raw streams and 80x25 pyte screens go to OUT."""
import sys, os, re
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from tclient import Client, render
E = os.environ
mode, out, handle, pw = E['MODE'], E['OUT'], E['HANDLE'], E['PW']
os.makedirs(out, exist_ok=True)
c = Client('127.0.0.1', int(E.get('PORT', '2398')), log=os.path.join(out, 'session.raw'))
n = [0]
def shot(name):
    n[0] += 1
    c.snapshot(os.path.join(out, '%02d-%s.txt' % (n[0], name)))
def near(k=3):
    return c.near(k)
def line():
    return c.screen.display[c.screen.cursor.y]
MAIN = re.compile(r'(?i)(command|main)\b.*[:>] *$')
rules = [
    (r'Login: *$', handle + '\r'),
    (r'Password: *$', pw + '\r'),
    (r'\[Quit\]: *$', 'Q'),
    (r'\[Yes\] No|Yes \[No\]', 'N'),
    (r'(?i)\[hit a key\]|press \[?enter\]?|hit any key|\[Pause\]|More\?', '\r'),
    (r'(?i)(yes/no|\(y/n\)|\[yn\]|\[ny\]|\? \[[YN]o?\]).*$', 'N'),
    (r'\? *$', 'N'),
]
def to(rx, limit=40, what='the prompt'):
    blind = 0
    for step in range(limit):
        c.settle(0.8, 15)
        if re.search(rx, near(1)):
            return
        t = near()
        for r, ans in rules:
            if re.search(r, t):
                c.send(ans); blind = 0; break
        else:
            if blind >= 3:     # a wait with nothing to read on screen: a key, three times at most
                shot('stuck'); raise SystemExit('no rule for the screen before %s:\n%s' % (what, render(c.screen)))
            blind += 1; c.send('\r'); c.settle(1.5, 15)
    shot('stuck'); raise SystemExit(what + ' not reached')
def pick(name, what):
    """the number shown before `name` in the listing on screen"""
    for row in c.screen.display:
        m = re.search(r'(\d+)\W+' + re.escape(name) + r'\s*(\s\s|$)', row)
        if m:
            return m.group(1)
    shot('stuck'); raise SystemExit('%s %r not listed:\n%s' % (what, name, render(c.screen)))
c.settle(2, 20)
to(MAIN, what='the main menu'); shot('main-menu')
PROMPT = r'(?m)(Which|Quit).*: *$'
def choose(number):
    """a listed number: Synchronet takes it at once where no longer number is listed, else with Enter"""
    listed = [int(m.group(1)) for row in c.screen.display for m in [re.match(r'\s*(\d+)\W', row)] if m]
    c.send(number if max(listed or [0]) < 10 else number + '\r')
def open_entry(name):
    c.send('X'); c.wait(PROMPT, 20); c.settle(1.0)
    if 'Select External Program Section' in c.text():
        choose(pick('Main', 'section')); c.wait(re.escape(name), 20); c.wait(PROMPT, 20); c.settle(1.0)
    shot('programs')
    choose(pick(name, 'program'))
def back_to_main():
    for i in range(6):
        c.settle(1.0, 10)
        if MAIN.search(near(1)): return
        c.send('Q' if re.search(r'(?i)(which|select|quit|\[Q\]).*: *$', near(1)) else '\r')
    shot('stuck'); raise SystemExit('main menu not reached again')
def show(name, keep):
    start = len(c.data)
    open_entry(name); c.settle(2, 15)
    pages = 0
    while pages < 12 and re.search(r'(?i)\[hit a key\]|more\?|press|pause', near(1)):
        shot('news-page%d' % pages); pages += 1
        c.send('\r'); c.settle(1.5, 15)
    shot('news-end')
    open(os.path.join(out, keep), 'wb').write(bytes(c.data[start:]))
if mode == 'post':
    start = len(c.data)
    open_entry(E['ENTRY']); c.wait(r'(?m)^Subject: *$', 30); shot('questionnaire')
    c.send(E['SUBJECT'] + '\r'); c.settle(0.7)
    for text in E['BODY'].split('|'):
        c.send(text + '\r'); c.settle(0.5)
    shot('before-save')
    c.send('/S\r'); c.settle(3, 60); shot('after-door')
    open(os.path.join(out, 'door.raw'), 'wb').write(bytes(c.data[start:]))
    back_to_main(); shot('main-again')
    show('Read News', 'news-display.raw')
elif mode == 'read':
    show(E['ENTRY'], 'news-display.raw')
elif mode == 'cut':
    start = len(c.data)
    open_entry(E['ENTRY']); c.settle(3, 30); shot('after-door')
    open(os.path.join(out, 'door.txt'), 'w').write(bytes(c.data[start:]).decode('cp437'))
    if 'Subject:' in c.text():     # not refused: hang up before /S, which posts nothing
        shot('hangup'); print('hung up at the questionnaire'); sys.exit(0)
back_to_main(); shot('main-after')
c.send('O'); c.settle(1.5, 10)
try:
    for i in range(4):
        if re.search(r'(?i)log ?off\?', near(1)):
            c.send('Y'); c.settle(1.5, 10)
    c.pump(3)
    print('connection still open after log-off')
except EOFError:
    print('logged off: host closed the connection')
shot('logoff')
