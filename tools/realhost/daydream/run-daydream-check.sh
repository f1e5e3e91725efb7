#!/bin/bash
# Repeatable check: corvanto-post/corvanto as a DayDream door, set up exactly as docs/hosts/daydream.md
# and its externalcommands.cfg say (the board's path and the program mapped onto this build), driven
# by a scripted telnet caller: two sign-ups through DayDream's own screens, each caller posts through
# the door entry and reads the news with DayDream's own file display (the page's NEWS entry).
# Needs (Debian 12): build-essential python3-pyte cmake g++ systemd (systemd-socket-activate stands in
# for inetd), a bare git snapshot of ryanfantus/daydream under $MIRROR/ryanfantus+daydream/repo, and
# a group other than the user's own (DayDream's ZIPGROUP; nogroup).
# Settings: SRC=project checkout (default: the current directory; copied, never written)
#   WORK=work dir (short: the door entry holds 86 characters with the board's path in it)
#   PORT=telnet port  MIRROR=dir of snapshots (default /work/.mirror)
#   DD_PREBUILT=dir with daydream, ddtelnetd, ddcfg, libdd.so and libddcommon.so (e.g. an earlier
#   run's $WORK/dd-bin, copied out first) to skip its build;  POSTER1/POSTER2=the poster lines expected.
set -euo pipefail
KIT=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "${SRC:-$PWD}" && pwd)
WORK=${WORK:-${TMPDIR:-/tmp}/corvanto-dd}
PORT=${PORT:-2433}
MIRROR=${MIRROR:-/work/.mirror}
PY=/usr/bin/python3                       # Debian's python3, with python3-pyte
PAGE=$SRC/docs/hosts/daydream
. "$KIT/../common/lib.sh"              # gitdir, listening, build_door
DD=$(gitdir ryanfantus+daydream)
keep=""; [ -n "${DD_PREBUILT:-}" ] && { keep=$WORK.prebuilt; rm -rf "$keep"; cp -r "$DD_PREBUILT" "$keep"; }
rm -rf "$WORK"; mkdir -p "$WORK"/{door,dd-src,dd-bin,out}
# 1. the project: copy and build
build_door
# 2. DayDream from its snapshot (its own Makefiles: the library, the BBS, ddcfg and ddtelnetd)
git --git-dir="$DD" log -1 --format='ryanfantus/daydream %H %cd' > "$WORK/host-version"
git --git-dir="$DD" archive HEAD | tar -x -C "$WORK/dd-src"
grep -h 'define VERSION ' "$WORK/dd-src/SRC/config.h" >> "$WORK/host-version"
if [ -n "$keep" ]; then rm -rf "$WORK/dd-bin"; mv "$keep" "$WORK/dd-bin"; else
  # The snapshot's message-base header has no include guard and is included twice by the reader.
  grep -q '#pragma once\|#ifndef' "$WORK/dd-src/SRC/lib/ddmsglib.h" || sed -i '1i #pragma once' "$WORK/dd-src/SRC/lib/ddmsglib.h"
  for t in lib main utils net; do
    make -C "$WORK/dd-src/SRC/$t" -j"${JOBS:-6}" >> "$WORK/out/dd-build.log" 2>&1 \
      || { echo "DayDream build failed in $t:"; tail -20 "$WORK/out/dd-build.log"; exit 1; }
  done
  S=$WORK/dd-src/SRC
  cp "$S/main/daydream" "$S/net/ddtelnetd" "$S/utils/ddcfg" "$S/lib/libdd.so" "$S/lib/libddcommon.so" "$WORK/dd-bin/"
fi
# 3. a new board the way DayDream's install_me.sh makes one, owned by this user
BBS=$WORK/bbs
( cd "$WORK/dd-src/INSTALL" && sh install_me.sh "$BBS" > "$WORK/out/install.log" 2>&1 )
cp "$WORK/dd-bin"/{daydream,ddtelnetd,ddcfg} "$BBS/bin/"; cp "$WORK/dd-bin"/lib*.so "$BBS/lib/"
CFG=$BBS/configs/daydream.cfg
sed -i -e "s/^OWNERUSER .*/OWNERUSER $(id -un)/" -e "s/^OWNERGROUP .*/OWNERGROUP $(id -gn)/" \
  -e 's/^ZIPGROUP .*/ZIPGROUP nogroup/' -e 's/^BBSNAME\.\.\.\.\.\. .*/BBSNAME...... Corvanto Test BBS/' "$CFG"
# 4. the door exactly as the page gives it: /srv/bbs/daydream is this board, /usr/bin/corvanto-post this build
grep -q /srv/bbs/daydream "$PAGE/externalcommands.cfg" || { echo "the page's entries do not name /srv/bbs/daydream"; exit 1; }
sed "s@/srv/bbs/daydream@$BBS@g" "$PAGE/externalcommands.cfg" > "$WORK/out/externalcommands.cfg"
$PY - "$CFG" "$WORK/out/externalcommands.cfg" <<'PY'
import sys   # the page's entries go last in the !EXTERNALCOMMANDS.DAT block, before its "~"
cfg, add = sys.argv[1], open(sys.argv[2], 'rb').read().decode('latin-1').rstrip('\n').split('\n')
t = open(cfg, 'rb').read().decode('latin-1').split('\n')
i = t.index('!EXTERNALCOMMANDS.DAT'); j = next(k for k in range(i, len(t)) if t[k].startswith('~'))
t[j:j] = add; open(cfg, 'wb').write('\n'.join(t).encode('latin-1'))
PY
mkdir -p "$BBS/news"; ln -s "$POST" "$BBS/doors/corvanto-post"
sed "s@/srv/bbs/daydream@$BBS@g" "$PAGE/ddenv.sh" >> "$BBS/scripts/ddenv.sh"
entry=$(sed -n 's/^DOOR_EXECUTE\.\. \(.*corvanto-post.*\)$/\1/p' "$WORK/out/externalcommands.cfg")
( cd "$BBS" && . scripts/ddenv.sh && ddcfg configs/daydream.cfg ) > "$WORK/out/ddcfg.log" 2>&1 || { echo "ddcfg failed:"; cat "$WORK/out/ddcfg.log"; exit 1; }
rc=0
# DayDream keeps 86 characters of an entry: the whole of this one must be in its data file
echo "door entry (${#entry} characters): $entry"
grep -qaF "$entry" "$BBS/data/externalcommands.dat" || { echo "DayDream did not keep the whole entry"; rc=1; }
# 5. start DayDream behind a telnet listener, sign up two callers, then each logs in and posts
systemd-socket-activate --inetd -a -l "127.0.0.1:$PORT" "$BBS/bin/ddtelnetd" -l "$BBS/scripts/ddlogin.sh" \
  > "$WORK/out/listener.log" 2>&1 &
echo $! > "$WORK/listener.pid"
trap 'kill "$(cat "$WORK/listener.pid")" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
listening 30 || { echo "the listener did not start"; cat "$WORK/out/listener.log"; exit 1; }
S1="Door test tonight"; S2="Second article"
CODES="Codes: |12red @SYSOP@ ~#RN ~#TF$WORK/secret.txt| %UN \$N"   # other hosts' and DayDream's codes, typed by the caller
echo "NOT FOR CALLERS" > "$WORK/secret.txt"
run() { local out=$1; shift; mkdir -p "$WORK/out/$out"
  env PORT=$PORT OUT="$WORK/out/$out" "$@" $PY "$KIT/caller.py" > "$WORK/out/$out/caller.log" 2>&1 \
    || { echo "caller $out failed:"; tail -30 "$WORK/out/$out/caller.log"; rc=1; }; sleep 1; }
keepdrop() { mkdir -p "$WORK/out/$1/dropfiles"; cp "$BBS"/doors/dorinfo*.def "$WORK/out/$1/dropfiles/" 2>/dev/null || true; }
run reg1 MODE=register REAL="John McDonald" HANDLE=newshound PW=johnpassword
run reg2 MODE=register REAL="Mary Jones" HANDLE=sparky PW=marypassword
run post1 MODE=post HANDLE=newshound PW=johnpassword SUBJECT="$S1" \
    BODY="The news door now runs inside DayDream."$'\n'"Posted over telnet by a scripted caller."
keepdrop post1; cp "$BBS/news/NEWS.ANS" "$WORK/out/post1/NEWS.ANS" 2>/dev/null || true
ln -s ../news/NEWS.ANS "$BBS/bulletins/bulletin.9.gfx"   # recorded only: the page shows the news otherwise
run post2 MODE=post BULLETIN=9 HANDLE=sparky PW=marypassword SUBJECT="$S2" \
    BODY="The first article must follow below."$'\n'"$CODES"
keepdrop post2; cp "$BBS/news/NEWS.ASC" "$WORK/out/post2/NEWS.ASC" 2>/dev/null || true
# the IBM display mode: DayDream's outgoing table turns the door's box lines into letters
run ibm MODE=post DISPLAY=3 HANDLE=newshound PW=johnpassword SUBJECT="Third, in IBM mode" BODY="Seen through the IBM table."
# 6. checks
for f in NEWS.ANS NEWS.ASC; do [ -f "$BBS/news/$f" ] || { echo "no $f in news"; rc=1; }; done
P1=${POSTER1:-John Mcdonald}; P2=${POSTER2:-Mary Jones}     # DORINFO names are upper case: the door's capitals
echo "post1:"; $PY "$KIT/../common/news-check.py" "$WORK/out/post1/news-display.raw" cp437 "$P1" "$S1" || rc=1
# DayDream's display runs the | colour codes of every file it shows, so that line is not checked as typed
echo "post2:"; $PY "$KIT/../common/news-check.py" "$WORK/out/post2/news-display.raw" cp437 "$P2" "$S2" "$S1" || rc=1
$PY - "$WORK/out/post2/news-display.raw" "$WORK/out/post2/NEWS.ASC" <<'PY' || rc=1
import sys   # the NEWS entry shows DayDream's ~# codes as typed: no file typed in, no reader's name
raw = open(sys.argv[1], 'rb').read(); asc = open(sys.argv[2], 'rb').read()
ok = b'~#TF' in raw and b'~#RN' in raw and b'NOT FOR CALLERS' not in raw and b'~#TF' in asc
print('~# codes shown as typed, the file not typed in:', 'yes' if ok else 'NO'); sys.exit(0 if ok else 1)
PY
$PY - "$WORK/out/post2/NEWS.ASC" "$S2" "$S1" "Posted by $P2 on" "Posted by $P1 on" <<'PY' || rc=1
import sys; t = open(sys.argv[1], 'rb').read().decode('cp437'); at = [t.find(s) for s in sys.argv[2:]]
print('NEWS.ASC order (subject 2, subject 1, poster 2, poster 1):', at)
sys.exit(0 if -1 not in at and at[0] < at[1] and at[2] < at[3] else 1)
PY
$PY - "$WORK/out/post2/bulletin-display.raw" <<'PY' || true
import sys   # recorded, not required: the B menu's display runs DayDream's ~# codes in the caller's text
raw = open(sys.argv[1], 'rb').read()
print('B menu bulletin: ~#TF typed the file in: %s, ~#RN shown as typed: %s' % (
    'yes' if b'NOT FOR CALLERS' in raw else 'no', 'yes' if b'~#RN' in raw else 'no'))
PY
$PY - "$WORK/out/ibm/door.raw" "$WORK/out/post1/door.raw" <<'PY' || true
import sys   # recorded, not required: what the IBM display's table does to the door's screen
ibm, latin = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
print('door screen, Latin-1 mode: %d box lines (C4h), IBM mode: %d C4h, %d 8Eh' % (latin.count(b'\xc4'), ibm.count(b'\xc4'), ibm.count(b'\x8e')))
PY
# the log gets the posts; the caller's line gets none of it (DayDream joins standard error to it)
[ "$(grep -c 'corvanto-post\[[0-9]*\]: posted ' "$BBS/logfiles/corvanto.log" 2>/dev/null)" = 3 ] || { echo "corvanto.log lacks the three posts"; rc=1; }
if grep -qa 'corvanto-post\[' "$WORK"/out/{post1,post2,ibm}/door.raw; then echo "log lines reached the caller's line"; rc=1; fi
for s in post1 post2 ibm; do
  [ -f "$WORK/out/$s/08-main-after-news.txt" ] || { echo "$s: main menu not reached after the news"; rc=1; }
  grep -q 'logged off' "$WORK/out/$s/caller.log" || { echo "$s: DayDream did not hang up after the log-off"; rc=1; }
done
ls -l "$BBS"/doors/ > "$WORK/out/doors-dir.txt"
$PY "$KIT/../common/render.py" "$BBS/news/NEWS.ANS" > "$WORK/out/NEWS.ANS-80x25.txt"
cat "$WORK/out/NEWS.ANS-80x25.txt"
head -13 "$WORK/out/post2/dropfiles/dorinfo1.def" 2>/dev/null | cat -A | sed "s/^/dorinfo1.def: /"
cat "$WORK/host-version"; echo "result: $([ $rc = 0 ] && echo PASS || echo FAIL)  (evidence in $WORK/out)"
exit $rc
