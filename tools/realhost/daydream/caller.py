#!/usr/bin/python3
"""Scripted DayDream caller over telnet.
MODE=register: the display mode DISPLAY (1 Latin-1 + colour, 3 IBM + colour), NEW and DayDream's
sign-up (REAL, HANDLE, PW, its questionnaire answered "x"), then hangs up at the next log-in.
MODE=post: log in by HANDLE, past the message scan, the door command POSTNEWS, SUBJECT and the
BODY lines (one a line), /S, back at the main menu the command NEWS (DayDream shows the bulletin),
with BULLETIN=n bulletin n of the B menu, then G to log off.  A CP437 terminal.  Raw streams and screens go to OUT."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from tclient import Client
from script import Script

E = os.environ
mode, out = E['MODE'], E['OUT']
os.makedirs(out, exist_ok=True)
c = Client('127.0.0.1', int(E['PORT']), log=os.path.join(out, 'session.raw'))
MAIN = r'\[\d+\]: *$'
ANYKEY = r'\(\.\.\.Press any key\.\.\.\) *$'
S = Script(c, out)
shot, prompt, answer, saved = S.shot, S.prompt, S.answer, S.saved


def to_main(timeout=30):
    """answers DayDream's "Press any key" stops until the main menu's prompt"""
    for _ in range(10):
        prompt(r'(' + MAIN + r')|(' + ANYKEY + r')', timeout)
        if re.search(MAIN, c.screen.display[c.screen.cursor.y]):
            return
        c.send(' ')
    raise SystemExit('no main menu after ten stops')


answer(r'Display Mode \[1\]-4 or H\)elp: *$', E.get('DISPLAY', '1') + '\r')
if mode == 'register':
    answer(r'Username: *$', 'NEW\r')
    answer(r'Are you sure to register\? \(Yes/no\): *$', 'Y')
    answer(r'Real Name   : *$', E['REAL'] + '\r')
    answer(r'Handle      : *$', E['HANDLE'] + '\r')
    answer(r'Organization: *$', 'Corvanto Test\r')
    answer(r'Zip & City  : *$', 'Springfield\r')
    answer(r'Phonenumber : *$', '555-0100\r')
    answer(r'Password    : *$', E['PW'] + '\r')
    answer(r'Verify      : *$', E['PW'] + '\r')
    answer(r'Computer    : *$', 'PC\r')
    answer(r'Screenlength: *$', '25\r')
    for q in (r'\[1/3\]', r'\[2/3\]', r'\[3/3\]', r'activity *', r'references *',
              r'e-mail address\? *', r'DD/Unix\?', r'birthday *'):
        answer(q + r': *$', 'x\r')
    shot('01-signup')
    answer(r'Are these answers ok\? \(Yes/no\): *$', 'Y')
    prompt(r'Username: *$')
    shot('02-saved')
    raise SystemExit(0)
answer(r'Username: *$', E['HANDLE'] + '\r')
answer(r'Password: *$', E['PW'] + '\r')
to_main()
shot('02-main-menu')
start = len(c.data)
c.send('POSTNEWS\r')
prompt(r'^Subject: *$', 30)
shot('03-questionnaire')
c.send(E['SUBJECT'] + '\r')
c.settle(0.7)
for line in E['BODY'].split('\n'):
    c.send(line + '\r')
    c.settle(0.5)
shot('04-before-save')
c.send('/S\r')
prompt(ANYKEY, 60)
shot('05-after-door')
saved('door.raw', start)
c.send(' ')
to_main()
start = len(c.data)
c.send('NEWS\r')
pages = 0
while True:
    c.settle(1.5, 15)
    row = c.screen.display[c.screen.cursor.y]
    if re.search(r'More: Y\)es, N\)o, C\)ontinuous\?', row) and pages < 10:
        shot('06-news-page%d' % pages)
        pages += 1
        c.send('C')
    elif re.search(ANYKEY, row):
        break
    else:
        shot('stuck')
        raise SystemExit('the news display did not end in the host\'s stop (see stuck.txt)')
shot('07-news-end')
saved('news-display.raw', start)
c.send(' ')
to_main()
shot('08-main-after-news')
if E.get('BULLETIN'):
    # recorded, not the page's way: the same file as a bulletin of DayDream's B menu
    start = len(c.data)
    c.send('B\r')
    answer(r'Select bulletin: .*: *$', E['BULLETIN'] + '\r')
    prompt(ANYKEY)
    shot('10-bulletin-menu')
    saved('bulletin-display.raw', start)
    c.send(' ')
    answer(r'Select bulletin: .*: *$', 'Q\r')
    to_main()
c.send('G\r')
c.settle(2, 10)
shot('09-logoff')
S.log_off('Y', 8)
