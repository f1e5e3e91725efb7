#!/bin/bash
# Repeatable check: corvanto-post/corvanto as an Envy door, set up as docs/hosts/magicka.md says for
# Envy (its doors.toml, the shared script with the three lines the page names for Envy, the
# sysnews links; install paths mapped onto this build), driven by a scripted telnet caller: two
# sign-ups through Envy's own screens, each caller posts through the doors menu and reads the news
# with Envy's own file display (the main menu's "System News").
# Needs (Debian 12): cmake g++ libsqlite3-dev libssl-dev libssh-dev python3-pyte, and a bare git
# snapshot of apamment/envy under $MIRROR/apamment+envy/repo.
# Settings: SRC=project checkout (default: the current directory; copied, never written)
#   WORK=work dir  PORT=telnet port  MIRROR=dir of snapshots (default /work/.mirror)
#   ENVY_PREBUILT=dir with envy and servo (e.g. $WORK/envy-bin of an earlier run) to skip their build
#   POSTER1/POSTER2=the poster lines expected.
set -euo pipefail
KIT=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "${SRC:-$PWD}" && pwd)
WORK=${WORK:-${TMPDIR:-/tmp}/corvanto-envy-check}
PORT=${PORT:-2441}
MIRROR=${MIRROR:-/work/.mirror}
PY=/usr/bin/python3                       # Debian's python3, with python3-pyte
PAGE=$SRC/docs/hosts/magicka
. "$KIT/../common/lib.sh"              # gitdir, listening, build_door
EG=$(gitdir apamment+envy)
keep=""; [ -n "${ENVY_PREBUILT:-}" ] && { keep=$WORK.prebuilt; rm -rf "$keep"; cp -r "$ENVY_PREBUILT" "$keep"; }
rm -rf "$WORK"; mkdir -p "$WORK"/{door,envy-src,out}
# 1. the project: copy and build
build_door
# 2. Envy and its telnet server Servo from the snapshot (their own CMake files)
git --git-dir="$EG" log -1 --format='apamment/envy %H %cd' > "$WORK/host-version"
git --git-dir="$EG" archive HEAD | tar -x -C "$WORK/envy-src"
if [ -n "$keep" ]; then mv "$keep" "$WORK/envy-bin"; else
  mkdir -p "$WORK/envy-bin"
  for p in Envy Servo; do
    { cmake -S "$WORK/envy-src/$p" -B "$WORK/build-$p" -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$WORK/build-$p" -j"${JOBS:-6}"; } >> "$WORK/out/envy-build.log" 2>&1 \
      || { echo "$p build failed:"; tail -20 "$WORK/out/envy-build.log"; exit 1; }
  done
  cp "$WORK/build-Envy/envy" "$WORK/build-Servo/servo" "$WORK/envy-bin/"
fi
# 3. a board from Envy's ExampleData, all under one directory (the page's /srv/bbs/envy)
BBS=$WORK/bbs; ES=$WORK/envy-src; mkdir -p "$BBS"/{data,msgs,logs,tmp,doors}
cp -r "$ES/gfiles" "$ES/scripts" "$BBS/"; cp "$ES"/ExampleData/data/*.toml "$BBS/data/"
cp "$WORK/envy-bin/envy" "$WORK/envy-bin/servo" "$BBS/"
sed -e "s/^telnet port = .*/telnet port = $PORT/" -e 's/^sysop name = .*/sysop name = Sam Sysop/' \
  -e 's/^bbs name = .*/bbs name = Corvanto Test BBS/' -e 's/^upload processor = .*/upload processor =/' \
  -e 's@^gfile path = .*@gfile path = gfiles@' -e 's@^scripts path = .*@scripts path = scripts@' \
  -e "s@/home/user/Envy/run@$BBS@" "$ES/ExampleData/envy.ini" > "$BBS/envy.ini"
# 4. the door as the page gives it for Envy: its doors.toml; the shared script with drop, news and
#    charset set as the page says; the sysnews links. /srv/bbs/envy is this board.
place() { grep -q "$2" "$1" || { echo "$1 does not name $2"; exit 1; }
          sed -e "s@/srv/bbs/envy@$BBS@g" -e "s@/srv/bbs/magicka@$BBS@g" -e "s@/usr/bin/corvanto-post@$POST@g" "$1"; }
place "$PAGE/doors.toml" /srv/bbs/envy > "$BBS/data/doors.toml"
place "$PAGE/corvanto-news.sh" /usr/bin/corvanto-post |
  sed -e "s@^drop=.*@drop=$BBS/tmp/\$node@" -e "s@^news=.*@news=$BBS/gfiles@" -e 's@^charset=.*@charset=auto@' \
  > "$BBS/doors/corvanto-news.sh"
chmod 755 "$BBS/doors/corvanto-news.sh"
for v in drop news charset; do [ "$(grep -c "^$v=" "$BBS/doors/corvanto-news.sh")" = 1 ] || { echo "the script has no one $v= line"; exit 1; }; done
ln -s NEWS.ANS "$BBS/gfiles/sysnews.ans"; ln -s NEWS.ASC "$BBS/gfiles/sysnews.asc"
cp "$BBS/data/doors.toml" "$BBS/doors/corvanto-news.sh" "$WORK/out/"
# 5. start Servo (it runs ./envy for each call), sign up two callers, then each logs in and posts
( cd "$BBS" && exec ./servo > "$WORK/out/servo.log" 2>&1 ) &
echo $! > "$WORK/servo.pid"
trap 'kill "$(cat "$WORK/servo.pid")" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
listening 30 || { echo "Servo did not start"; tail "$WORK/out/servo.log"; exit 1; }
sleep 1
S1="Door test tonight"; S2="Second article"
CODES="Codes: |12red @SYSOP@ @PAUSE@@ %UN \$N"   # other hosts' display codes, typed by the caller
rc=0
run() { local out=$1; shift; mkdir -p "$WORK/out/$out"
  env PORT=$PORT OUT="$WORK/out/$out" "$@" $PY "$KIT/caller.py" > "$WORK/out/$out/caller.log" 2>&1 \
    || { echo "caller $out failed:"; tail -30 "$WORK/out/$out/caller.log"; rc=1; }; sleep 2; }
keepdrop() { mkdir -p "$WORK/out/$1/dropfiles"; cp "$BBS"/tmp/*/{door32.sys,dorinfo1.def,door.sys,chain.txt} "$WORK/out/$1/dropfiles/" 2>/dev/null || true; }
run reg1 MODE=register LOGIN=newshound FIRST=John LAST=McDonald PW=johnpassword
run reg2 MODE=register LOGIN=sparky FIRST=Mary LAST=Jones PW=marypassword
run post1 MODE=post LOGIN=newshound PW=johnpassword SUBJECT="$S1" \
    BODY="The news door now runs inside Envy."$'\n'"Posted over telnet by a scripted caller."
keepdrop post1; cp "$BBS/gfiles/NEWS.ANS" "$WORK/out/post1/NEWS.ANS" 2>/dev/null || true
run post2 MODE=post LOGIN=sparky PW=marypassword SUBJECT="$S2" \
    BODY="The first article must follow below."$'\n'"Second line of the second article."$'\n'"$CODES"
keepdrop post2
# 6. checks
for f in NEWS.ANS NEWS.ASC; do [ -f "$BBS/gfiles/$f" ] || { echo "no $f in gfiles"; rc=1; }; done
for f in news.ans news.asc; do
  [ "$(readlink "$BBS/gfiles/$f" 2>/dev/null)" = "$(echo "$f" | tr a-z A-Z)" ] || { echo "$f does not point at the door's bulletin"; rc=1; }
done
P1=${POSTER1:-John McDonald}; P2=${POSTER2:-Mary Jones}
echo "post1:"; $PY "$KIT/../common/news-check.py" "$WORK/out/post1/news-display.raw" cp437 "$P1" "$S1" || rc=1
echo "post2:"; LITERAL="$CODES" $PY "$KIT/../common/news-check.py" "$WORK/out/post2/news-display.raw" cp437 "$P2" "$S2" "$S1" || rc=1
$PY - "$BBS/gfiles/NEWS.ASC" "$S2" "$S1" "Posted by $P2 on" "Posted by $P1 on" <<'PY' || rc=1
import sys; t = open(sys.argv[1], 'rb').read().decode('cp437'); at = [t.find(s) for s in sys.argv[2:]]
print('NEWS.ASC order (subject 2, subject 1, poster 2, poster 1):', at)
sys.exit(0 if -1 not in at and at[0] < at[1] and at[2] < at[3] else 1)
PY
for s in post1 post2; do
  [ -f "$WORK/out/$s/08-main-after-news.txt" ] || { echo "$s: main menu not reached after the news"; rc=1; }
  grep -q 'logged off' "$WORK/out/$s/caller.log" || { echo "$s: Envy did not hang up after the log-off"; rc=1; }
done
kill -0 "$(cat "$WORK/servo.pid")" 2>/dev/null || { echo "Servo died"; rc=1; }
$PY "$KIT/../common/render.py" "$BBS/gfiles/NEWS.ANS" > "$WORK/out/NEWS.ANS-80x25.txt"
cat "$WORK/out/NEWS.ANS-80x25.txt"
for f in door32.sys dorinfo1.def; do head -13 "$WORK/out/post2/dropfiles/$f" 2>/dev/null | cat -A | sed "s/^/$f: /"; done
cat "$WORK/host-version"; echo "result: $([ $rc = 0 ] && echo PASS || echo FAIL)  (evidence in $WORK/out)"
exit $rc
