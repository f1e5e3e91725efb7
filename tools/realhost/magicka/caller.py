#!/usr/bin/python3
"""Scripted Magicka caller over telnet.
MODE=register: NEW, Magicka's sign-up screens (LOGIN, FIRST, LAST, PW), then with CHARSET=utf-8 the
settings menu's codepage toggle, and log off.
MODE=post: log in, the menu key P (the news door), SUBJECT and the BODY lines (one a line),
/S, back at the main menu the key W (the host shows the bulletin), log off.
The terminal is CP437 or, with CHARSET=utf-8, UTF-8.  Raw streams and screens go to OUT."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from tclient import Client, render
from script import Script

E = os.environ
mode, out = E['MODE'], E['OUT']
charset = E.get('CHARSET', 'cp437')
os.makedirs(out, exist_ok=True)
c = Client('127.0.0.1', int(E['PORT']), log=os.path.join(out, 'session.raw'), encoding=charset)
MAIN = r'\[Time Left \d+m\]-> *$'
S = Script(c, out)
shot, prompt, answer, saved = S.shot, S.prompt, S.answer, S.saved

prompt(r'^Login:> *$')
if mode == 'register':
    c.send('NEW\r')
    answer(r'What is your login name: *$', E['LOGIN'] + '\r')
    answer(r'What is your first name: *$', E['FIRST'] + '\r')
    answer(r'What is your last name: *$', E['LAST'] + '\r')
    answer(r'What is your e-mail address: *$', E['LOGIN'].lower() + '@example.com\r')
    answer(r'Where are you located: *$', 'Springfield, IL\r')
    answer(r'What password would you like.*: *$', E['PW'] + '\r')
    shot('01-signup')
    answer(r'Is this Correct\? \(Y/N\) *$', 'Y')
else:
    c.send(E['LOGIN'] + '\r')
    answer(r'Password:> *$', E['PW'] + '\r')
answer(r'Do you want a quick login\? \(Y/N\) : *$', 'Y')
prompt(MAIN)
shot('02-main-menu')
if mode == 'register' and charset == 'utf-8':
    c.send('S')
    prompt(r'^C\. Codepage \(CP437\)')
    c.send('C')
    c.wait(r'C\. Codepage \(UTF-8\)', 10)
    shot('03-settings-utf8')
    c.send('Q')
    prompt(MAIN)
if mode == 'post':
    start = len(c.data)
    c.send('P')
    prompt(r'^Subject: *$', 30)
    shot('03-questionnaire')
    c.send(E['SUBJECT'] + '\r')
    c.settle(0.7)
    for line in E['BODY'].split('\n'):
        c.send(line + '\r')
        c.settle(0.5)
    shot('04-before-save')
    c.send('/S\r')
    prompt(MAIN, 60)
    shot('05-after-door')
    saved('door.raw', start)
    start = len(c.data)
    c.send('W')
    pages = 0
    while pages < 10:
        c.settle(1.5, 15)
        y = c.screen.cursor.y
        row = '\n'.join(c.screen.display[max(0, y - 1):y + 1])   # Magicka's prompt may end in CR LF
        if re.search(r'More\? \(Y/N/C\)', row):
            shot('06-news-page%d' % pages)
            pages += 1
            c.send('C')
        elif re.search(r'Press any key to continue', row):
            break
        else:
            shot('stuck')
            raise SystemExit('the news display did not end in the host\'s prompt (see stuck.txt)')
    shot('07-news-end')
    saved('news-display.raw', start)
    c.send('\r')
    prompt(MAIN)
    shot('08-main-after-news')
S.log_off('GY', 5)
shot('09-logoff')
