#!/usr/bin/python3
"""Scripted Envy caller over telnet, on a CP437 terminal.
MODE=register: NEW and Envy's sign-up screens (LOGIN, PW, FIRST, LAST), up to the main menu, log off.
MODE=post: log in, the doors menu (D), the category and the door (1, 1), SUBJECT and the BODY lines
(one a line), /S, back to the main menu, the key 2 (Envy shows sysnews.ans), log off.
Raw streams and screens go to OUT."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from tclient import Client, render
from script import Script

E = os.environ
mode, out = E['MODE'], E['OUT']
os.makedirs(out, exist_ok=True)
c = Client('127.0.0.1', int(E['PORT']), log=os.path.join(out, 'session.raw'))
MAIN = r'\(LOCAL: [^)\n]*\) \(Time: \d+m\) :> *$'
CATEGORIES = r'^ \(Time: \d+m\) :> *$'
DOORS = r'\(News\) \(Time: \d+m\) :> *$'
S = Script(c, out)
shot, prompt, answer, saved = S.shot, S.prompt, S.answer, S.saved

# the screens of the log-on, each answered until the main menu
LOGON = [(r'Press a key\.\.', '\r'), (r'Your Say: *$', '\r'), (r'^:> *$', 'Q\r')]


def to_main(limit=20):
    for step in range(limit):
        c.settle(1.0, 15)
        if re.search(MAIN, c.screen.display[c.screen.cursor.y]):
            return
        for rx, keys in LOGON:
            if re.search(r'(?m)' + rx, c.near(1)):
                c.send(keys)
                break
        else:
            shot('stuck')
            raise SystemExit('no rule for the screen (see stuck.txt):\n' + render(c.screen))
    shot('stuck')
    raise SystemExit('main menu not reached')


prompt(r'^USER: *$')
if mode == 'register':
    c.send('NEW\r')
    answer(r'Enter your desired username: *$', E['LOGIN'] + '\r')
    answer(r'Enter your desired password: *$', E['PW'] + '\r')
    answer(r'Repeat your desired password: *$', E['PW'] + '\r')
    answer(r'Enter your real first name: *$', E['FIRST'] + '\r')
    answer(r'Enter your real last name: *$', E['LAST'] + '\r')
    answer(r'Enter approximate location: *$', 'Springfield, IL\r')
    answer(r'Enter a contact email: *$', E['LOGIN'].lower() + '@example.com\r')
else:
    c.send(E['LOGIN'] + '\r')
    answer(r'PASS: *$', E['PW'] + '\r')
to_main()
shot('02-main-menu')
if mode == 'post':
    start = len(c.data)
    c.send('D')
    answer(CATEGORIES, '1\r')
    answer(DOORS, '1\r')
    prompt(r'^Subject: *$', 30)
    shot('03-questionnaire')
    c.send(E['SUBJECT'] + '\r')
    c.settle(0.7)
    for line in E['BODY'].split('\n'):
        c.send(line + '\r')
        c.settle(0.5)
    shot('04-before-save')
    c.send('/S\r')
    prompt(DOORS, 60)
    shot('05-after-door')
    saved('door.raw', start)
    c.send('Q\r')
    answer(CATEGORIES, 'Q\r')
    prompt(MAIN)
    start = len(c.data)
    c.send('2')
    prompt(r'Press a key\.\.', 20)
    shot('07-news-end')
    saved('news-display.raw', start)
    c.send('\r')
    prompt(MAIN)
    shot('08-main-after-news')
S.log_off('GY', 8)
shot('09-logoff')
