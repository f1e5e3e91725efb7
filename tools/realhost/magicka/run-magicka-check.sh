#!/bin/bash
# Repeatable check: corvanto-post/corvanto as a Magicka door, set up exactly as docs/hosts/magicka.md
# and its files say (doors.ini, corvanto-news.sh and main.mnu, install paths mapped onto this
# build), driven by a scripted telnet caller: two sign-ups through Magicka's own screens, each caller
# posts through the menu's door entry and reads the news with Magicka's own file display.
# Needs (Debian 12): build-essential libsqlite3-dev libssl-dev libssh-dev python3-pyte cmake g++, and
# a bare git snapshot of bhyvex/MagickaBBS under $MIRROR/bhyvex+MagickaBBS/repo.
# Settings: SRC=project checkout (default: the current directory; copied, never written)
#   WORK=work dir  PORT=telnet port  MIRROR=dir of snapshots (default /work/.mirror)
#   MAGICKA_PREBUILT=a magicka binary (e.g. $WORK/magicka-bin/magicka of an earlier run) to skip its build
#   POSTER1/POSTER2=the poster lines expected.
set -euo pipefail
KIT=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "${SRC:-$PWD}" && pwd)
WORK=${WORK:-${TMPDIR:-/tmp}/corvanto-magicka-check}
PORT=${PORT:-2431}
MIRROR=${MIRROR:-/work/.mirror}
PY=/usr/bin/python3                       # Debian's python3, with python3-pyte
PAGE=$SRC/docs/hosts/magicka
. "$KIT/../common/lib.sh"              # gitdir, listening, build_door
MG=$(gitdir bhyvex+MagickaBBS)
keep=""; [ -n "${MAGICKA_PREBUILT:-}" ] && { keep=$WORK.prebuilt; rm -f "$keep"; cp "$MAGICKA_PREBUILT" "$keep"; }
rm -rf "$WORK"; mkdir -p "$WORK"/{door,magicka-src,out}
# 1. the project: copy and build
build_door
# 2. Magicka from its snapshot (its own Makefile; the bundled lua, jamlib, Xmodem and jsmn)
git --git-dir="$MG" log -1 --format='bhyvex/MagickaBBS %H %cd' > "$WORK/host-version"
git --git-dir="$MG" archive HEAD | tar -x -C "$WORK/magicka-src"
grep -h 'define VERSION_\(MAJOR\|MINOR\|STR\)' "$WORK/magicka-src/src/bbs.h" | tr -s ' \t' ' ' >> "$WORK/host-version"
mkdir -p "$WORK/magicka-bin"
if [ -n "$keep" ]; then mv "$keep" "$WORK/magicka-bin/magicka"; else
  make -C "$WORK/magicka-src/src" -f Makefile.linux -j"${JOBS:-6}" magicka > "$WORK/out/magicka-build.log" 2>&1 \
    || { echo "Magicka build failed:"; tail -20 "$WORK/out/magicka-build.log"; exit 1; }
  cp "$WORK/magicka-src/magicka" "$WORK/magicka-bin/magicka"
fi
# 3. a new board the way Magicka's setup.sh makes one (its questions answered here)
BBS=$WORK/bbs; D=$WORK/magicka-src/dist; mkdir -p "$BBS"/{logs,msgs,files/misc,doors}
cp -r "$D"/{ansis,config,menus,scripts} "$BBS/"; cp "$D/magicka.strings" "$BBS/"
cp "$WORK/magicka-bin/magicka" "$BBS/"
sed -i "s@/home/andrew/MagickaBBS@$BBS@g" "$BBS"/config/*.ini "$BBS/scripts/login_stanza.lua"
sed -i -e "s/^Telnet Port = .*/Telnet Port = $PORT/" -e 's/^BBS Name = .*/BBS Name = Corvanto Test BBS/' \
  -e 's/^Sysop Name = .*/Sysop Name = Sam Sysop/' -e 's/^MagiChat/; MagiChat/' -e 's/^Enable IPv6 = .*/Enable IPv6 = false/' \
  -e 's/^IP Guard Enable = .*/IP Guard Enable = false/' -e 's/^Broadcast Enable = .*/Broadcast Enable = false/' \
  "$BBS/config/bbs.ini"
# 4. the door exactly as the page gives it: /srv/bbs/magicka is this board, /usr/bin/corvanto-post this build
place() { grep -q /srv/bbs/magicka "$1" || { echo "$1 does not name /srv/bbs/magicka"; exit 1; }
          sed -e "s@/srv/bbs/magicka@$BBS@g" -e "s@/usr/bin/corvanto-post@$POST@g" "$1"; }
place "$PAGE/doors.ini" > "$BBS/config/doors.ini"
place "$PAGE/corvanto-news.sh" > "$BBS/doors/corvanto-news.sh"; chmod 755 "$BBS/doors/corvanto-news.sh"
{ echo; place "$PAGE/main.mnu"; } >> "$BBS/menus/main.mnu"
grep -q "^Command = $BBS/doors/corvanto-news.sh$" "$BBS/config/doors.ini" || { echo "doors.ini does not run the page's script"; exit 1; }
cp "$BBS/config/doors.ini" "$BBS/doors/corvanto-news.sh" "$BBS/menus/main.mnu" "$WORK/out/"
# 5. start Magicka, sign up two callers, then each logs in and posts
( cd "$BBS" && exec ./magicka "$BBS/config/bbs.ini" > "$WORK/out/magicka.log" 2>&1 ) &
echo $! > "$WORK/magicka.pid"
trap 'kill "$(cat "$WORK/magicka.pid")" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
listening 30 || { echo "Magicka did not start"; tail "$WORK/out/magicka.log"; exit 1; }
sleep 1
S1="Door test tonight"; S2="Second article"
CODES="Codes: |12red @SYSOP@ @PAUSE@@ %UN \$N"   # other hosts' display codes, typed by the caller
rc=0
run() { local out=$1; shift; mkdir -p "$WORK/out/$out"
  env PORT=$PORT OUT="$WORK/out/$out" "$@" $PY "$KIT/caller.py" > "$WORK/out/$out/caller.log" 2>&1 \
    || { echo "caller $out failed:"; tail -30 "$WORK/out/$out/caller.log"; rc=1; }; sleep 2; }
keepdrop() { mkdir -p "$WORK/out/$1/dropfiles"; cp "$BBS"/node*/{door32.sys,dorinfo1.def,door.sys} "$WORK/out/$1/dropfiles/" 2>/dev/null || true; }
# John McDonald on a CP437 terminal; Mary Jones switches her codepage to UTF-8 and calls on a UTF-8 terminal
run reg1 MODE=register LOGIN=newshound FIRST=John LAST=McDonald PW=johnpassword
run reg2 MODE=register LOGIN=sparky FIRST=Mary LAST=Jones PW=marypassword CHARSET=utf-8
run post1 MODE=post LOGIN=newshound PW=johnpassword SUBJECT="$S1" \
    BODY="The news door now runs inside Magicka."$'\n'"Posted over telnet by a scripted caller."
keepdrop post1; cp "$BBS/ansis/NEWS.ANS" "$WORK/out/post1/NEWS.ANS" 2>/dev/null || true
run post2 MODE=post LOGIN=sparky PW=marypassword CHARSET=utf-8 SUBJECT="$S2" \
    BODY="The first article must follow below."$'\n'"Café au lait, typed on a UTF-8 terminal."$'\n'"$CODES"
keepdrop post2
# 6. checks
for f in NEWS.ANS NEWS.ASC; do [ -f "$BBS/ansis/$f" ] || { echo "no $f in ansis"; rc=1; }; done
for f in news.ans news.asc; do   # the script's lower-case names, for Magicka's look-ups by name
  [ "$(readlink "$BBS/ansis/$f" 2>/dev/null)" = "$(echo "$f" | tr a-z A-Z)" ] || { echo "$f does not point at the door's bulletin"; rc=1; }
done
P1=${POSTER1:-John McDonald}; P2=${POSTER2:-Mary Jones}
echo "post1 (CP437 terminal):"; $PY "$KIT/../common/news-check.py" "$WORK/out/post1/news-display.raw" cp437 "$P1" "$S1" || rc=1
echo "post2 (UTF-8 terminal):"; LITERAL="$CODES" $PY "$KIT/../common/news-check.py" "$WORK/out/post2/news-display.raw" utf-8 "$P2" "$S2" "$S1" || rc=1
$PY - "$BBS/ansis/NEWS.ASC" "$S2" "$S1" "Posted by $P2 on" "Posted by $P1 on" <<'PY' || rc=1
import sys; t = open(sys.argv[1], 'rb').read().decode('cp437'); at = [t.find(s) for s in sys.argv[2:]]
print('NEWS.ASC order (subject 2, subject 1, poster 2, poster 1):', at)
sys.exit(0 if -1 not in at and at[0] < at[1] and at[2] < at[3] else 1)
PY
$PY - "$WORK/out/post2/03-questionnaire.txt" "$BBS/ansis/NEWS.ASC" <<'PY' || rc=1
import sys   # the UTF-8 caller: the door's screen as UTF-8 (Magicka's conversion), her "é" stored as CP437 82h
screen = open(sys.argv[1], encoding='utf-8').read(); asc = open(sys.argv[2], 'rb').read()
ok = '────' in screen and '\ufffd' not in screen and b'Caf\x82 au lait' in asc
print('UTF-8 caller: door screen in UTF-8 and "Caf\\x82" in NEWS.ASC:', 'yes' if ok else 'NO'); sys.exit(0 if ok else 1)
PY
for s in post1 post2; do
  [ -f "$WORK/out/$s/08-main-after-news.txt" ] || { echo "$s: main menu not reached after the news"; rc=1; }
  grep -q 'logged off' "$WORK/out/$s/caller.log" || { echo "$s: Magicka did not hang up after the log-off"; rc=1; }
done
kill -0 "$(cat "$WORK/magicka.pid")" 2>/dev/null || { echo "Magicka died"; rc=1; }
grep -h 'launched door Corvanto News\|returned from door Corvanto News' "$BBS"/logs/* > "$WORK/out/magicka-door-log.txt" 2>/dev/null || true
[ "$(grep -c returned "$WORK/out/magicka-door-log.txt")" -ge 2 ] || { echo "Magicka's log lacks two door runs"; rc=1; }
$PY "$KIT/../common/render.py" "$BBS/ansis/NEWS.ANS" > "$WORK/out/NEWS.ANS-80x25.txt"
cat "$WORK/out/NEWS.ANS-80x25.txt"
for f in door32.sys dorinfo1.def; do head -13 "$WORK/out/post2/dropfiles/$f" 2>/dev/null | cat -A | sed "s/^/$f: /"; done
cat "$WORK/host-version"; echo "result: $([ $rc = 0 ] && echo PASS || echo FAIL)  (evidence in $WORK/out)"
exit $rc
