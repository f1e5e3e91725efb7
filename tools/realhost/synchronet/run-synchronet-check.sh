#!/bin/bash
# Repeatable check: corvanto-post as a Synchronet external program, set up as docs/hosts/synchronet.md
# says, with docs/hosts/synchronet/xtrn.ini pasted verbatim into ctrl/xtrn.ini and the page's display
# module in mods/, driven by a scripted telnet caller. The board lives at /srv/bbs and the programs at
# /usr/bin, as on the page, inside a mount namespace of its own (an overlay over /usr/bin and a bind of
# WORK/srv over /srv), so nothing outside WORK is written. Needs root (unshare, mount), and (Debian 12):
#   g++ make cmake perl patch unzip zip pkgconf libarchive-dev libncurses-dev libnspr4-dev python3-pyte;
#   bare git snapshots (under .mirror/<owner>+<name>/, beside the project's checkout) of
#   SynchronetBBS/sbbs, and, where that snapshot lacks its vendored 3rdp/dist/libmozjs.tgz and
#   cryptlib.zip (large files left out of it), jiusi250/mozjs-18.5 (SpiderMonkey 1.8.5 sources) and
#   cryptlib/cryptlib (3.4.8, the commit below), packed the way Synchronet's 3rdp build unpacks them.
# SRC=project checkout (default: the one holding this script; copied, never written)  WORK=work dir
# PORT=telnet port  MIRROR=snapshot dir  SYNC_PREBUILT=dir of an earlier run's Synchronet binaries
# (WORK/sbbs-bin) to skip the Synchronet build  POST_PREBUILT=dir holding corvanto-post and corvanto.
set -euo pipefail
KIT=$(cd "$(dirname "$0")" && pwd)
SRC=${SRC:-$(cd "$KIT/../../.." && pwd)}
WORK=${WORK:-/tmp/corvanto-synchronet-check}
PORT=${PORT:-2398}
MIRROR=${MIRROR:-$(cd "$SRC/.." && pwd)/.mirror}
CRYPTLIB_348=4cecae6   # cryptlib/cryptlib: 3.4.8 as first published, before its 3.4.9 updates
PY=/usr/bin/python3
CLEANPATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin   # no pyenv python2 for SpiderMonkey
. "$KIT/../common/lib.sh"              # gitdir, listening, build_door
# checkout of a snapshot's tree without the blobs the snapshot lacks
checkout() {
  local g=$1 into=$2 rev=$3 idx; idx=$WORK/index.$RANDOM; mkdir -p "$into"
  GIT_INDEX_FILE=$idx git --git-dir="$g" read-tree "$rev"
  GIT_INDEX_FILE=$idx git --git-dir="$g" ls-files -s | awk '{print $2}' | git --git-dir="$g" cat-file --batch-check \
    | awk '$2 == "missing" {print $1}' > "$idx.missing"
  GIT_INDEX_FILE=$idx git --git-dir="$g" ls-files -s | grep -Ff "$idx.missing" | cut -f2 > "$idx.gone" || true
  [ -s "$idx.gone" ] && tr '\n' '\0' < "$idx.gone" | GIT_INDEX_FILE=$idx xargs -0 git --git-dir="$g" rm -q --cached --
  GIT_INDEX_FILE=$idx git --git-dir="$g" checkout-index -a --prefix="$into/"
  sed 's/^/left out (not in the snapshot): /' "$idx.gone" > "$into.left-out"; echo "$idx"
}
rm -rf "$WORK"; mkdir -p "$WORK"/{door,out,ns/up,ns/wk,srv/bbs}
# 1. the project: copy and build
if [ -n "${POST_PREBUILT:-}" ]; then POST=$POST_PREBUILT/corvanto-post; else
  build_door
fi
[ -n "$POST" ] && [ -x "$(dirname "$POST")/corvanto" ] || { echo "corvanto-post/corvanto not built"; exit 1; }
cp "$POST" "$(dirname "$POST")/corvanto" "$WORK/ns/up/"     # what the package puts in /usr/bin
# 2. Synchronet from its snapshot
SG=$(gitdir SynchronetBBS+sbbs)
git --git-dir="$SG" log -1 --format='SynchronetBBS/sbbs %H %cd' > "$WORK/host-version"
git --git-dir="$SG" show HEAD:src/sbbs3/sbbsdefs.h | sed -n 's/^#define VERSION *"\([^"]*\)".*/Synchronet \1/p' >> "$WORK/host-version"
if [ -n "${SYNC_PREBUILT:-}" ]; then BIN=$SYNC_PREBUILT; else
  S=$WORK/sbbs-src; IDX=$(checkout "$SG" "$S" HEAD)
  if [ ! -s "$S/3rdp/dist/libmozjs.tgz" ]; then
    M=$WORK/mozjs; checkout "$(gitdir jiusi250+mozjs-18.5)" "$M/js-1.8.5" HEAD > /dev/null
    tar -czf "$S/3rdp/dist/libmozjs.tgz" -C "$M" js-1.8.5/js
    git --git-dir="$(gitdir jiusi250+mozjs-18.5)" log -1 --format='libmozjs.tgz from jiusi250/mozjs-18.5 %H' >> "$WORK/host-version"
  fi
  if [ ! -s "$S/3rdp/dist/cryptlib.zip" ]; then
    C=$WORK/cryptlib; mkdir -p "$C"; CG=$(gitdir cryptlib+cryptlib)
    git --git-dir="$CG" archive "$CRYPTLIB_348" | tar -x -C "$C"; (cd "$C" && zip -qr "$S/3rdp/dist/cryptlib.zip" .)
    git --git-dir="$CG" log -1 --format='cryptlib.zip from cryptlib/cryptlib %H' "$CRYPTLIB_348" >> "$WORK/host-version"
  fi
  mkdir -p "$S/.git"    # git_hash.h is made from the snapshot itself (GIT_DIR below)
  ( export PATH=$CLEANPATH GIT_DIR=$SG GIT_WORK_TREE=$S GIT_INDEX_FILE=$IDX
    make -C "$S/3rdp/build" RELEASE=1 -j6 jslib cryptlib && make -C "$S/src/sbbs3" RELEASE=1 -j6 ) \
    > "$WORK/out/sbbs-build.log" 2>&1 || { echo "Synchronet build failed:"; tail -20 "$WORK/out/sbbs-build.log"; exit 1; }
  BIN=$WORK/sbbs-bin; mkdir -p "$BIN"
  cp "$S"/src/sbbs3/gcc.linux.*.exe.release/* "$S"/src/sbbs3/gcc.linux.*.lib.release/*.so \
     "$S"/src/sbbs3/scfg/gcc.linux.*.exe.release/scfg "$BIN/"
fi
# 3. a new board at /srv/bbs (WORK/srv/bbs here): the snapshot's run-time folders and the binaries in exec/
BBS=$WORK/srv/bbs
git --git-dir="$SG" archive HEAD ctrl exec text node1 2> "$WORK/out/archive.log" | tar -x -C "$BBS"
for n in 2 3 4; do cp -r "$BBS/node1" "$BBS/node$n"; done
mkdir -p "$BBS"/{data/user,mods}; cp "$BIN"/* "$BBS/exec/"
# the page's steps: its entry pasted into ctrl/xtrn.ini, its display module in mods/, the start-up directory made
cat "$SRC/docs/hosts/synchronet/xtrn.ini" >> "$BBS/ctrl/xtrn.ini"
cp "$SRC/docs/hosts/synchronet/corvanto-news.js" "$BBS/mods/"
sed -n 's/^ *\(mkdir -p \/srv\/bbs\/[^ ]*\) *$/\1/p' "$SRC/docs/hosts/synchronet.md" | sed "s|/srv/bbs|$BBS|" > "$WORK/page-steps.sh"
bash -x "$WORK/page-steps.sh" 2> "$WORK/out/page-steps.log"
[ -s "$WORK/page-steps.sh" ] || { echo "the page names no mkdir step"; exit 1; }
# the check's own: the news shown without the page's flag, and an entry the host cuts at 100 characters
$PY - "$BBS" "$PORT" <<'PY'
import sys, re
bbs, port = sys.argv[1:]
x = open(bbs + '/ctrl/xtrn.ini').read()
m = re.search(r'(?m)^cmd\s*=\s*(.*)$', x[x.find('[prog:MAIN:CORVNEWS]'):])
page_cmd = m.group(1)
# as long as it takes for the 100th character to fall inside "menu" of the textfiles directory
head = page_cmd.split('--textfiles')[0] + '--textfiles '
pad = '/srv/bbs/text/'
while len(head + pad) < 98: pad += './' if 98 - len(head + pad) >= 2 else '/'
long_cmd = head + pad + 'menu/ 5'     # characters 99 and 100: "me"
# and one cut just after a "/": what is left names a directory that exists
pad2 = '/srv/bbs/'
while len(head + pad2) < 100 - len('text/'): pad2 += './' if 100 - len('text/') - len(head + pad2) >= 2 else '/'
slash_cmd = head + pad2 + 'text/menu/ 5'
open(bbs + '/../../long-cmd.txt', 'w').write(long_cmd + '\n')
x += '''
[prog:MAIN:RAWNEWS]
name = News without the flag
ars =
execution_ars = ANSI
type = 0
settings = 0x1
cmd = ?corvanto-check-raw.js
clean_cmd =
startup_dir =
textra = 0
max_time = 0

[prog:MAIN:LONGPOST]
name = Post News (cut entry)
ars =
execution_ars = ANSI
type = 12
settings = 0x4005
event = 0
cost = 0
cmd = %s
clean_cmd =
startup_dir = /srv/bbs/xtrn/corvanto/
textra = 0
max_time = 0

[prog:MAIN:SLASHCUT]
name = Post News (cut at a slash)
ars =
execution_ars = ANSI
type = 12
settings = 0x4005
event = 0
cost = 0
cmd = %s
clean_cmd =
startup_dir = /srv/bbs/xtrn/corvanto/
textra = 0
max_time = 0
''' % (long_cmd, slash_cmd)
open(bbs + '/../../slash-cmd.txt', 'w').write(slash_cmd + '\n')
# the page's entry as it stands but for one setting each: the drop file kind, Use Real Name (0x80),
# a start-up directory that does not exist
for code, name, typ, settings, startup in (
        ('DORINFO', 'Post News (DORINFO)', 10, '0x4005', '/srv/bbs/xtrn/corvanto/'),
        ('DORREAL', 'Post News (DORINFO, real name)', 10, '0x4085', '/srv/bbs/xtrn/corvanto/'),
        ('D32REAL', 'Post News (real name)', 12, '0x4085', '/srv/bbs/xtrn/corvanto/'),
        ('NODIR', 'Post News (no start-up directory)', 12, '0x4005', '/srv/bbs/xtrn/corvanto-missing/')):
    x += '''
[prog:MAIN:%s]
name = %s
ars =
execution_ars = ANSI
type = %d
settings = %s
event = 0
cost = 0
cmd = %s
clean_cmd =
startup_dir = %s
textra = 0
max_time = 0
''' % (code, name, typ, settings, page_cmd, startup)
open(bbs + '/ctrl/xtrn.ini', 'w').write(x)
# three lines first, so that the bulletin's 0Ch comes after lines shown since the last pause
open(bbs + '/mods/corvanto-check-raw.js', 'w').write(
    'for (var i = 1; i <= 3; i++) console.print("line " + i + " before the news\\r\\n");\n'
    'bbs.menu("news");\nconsole.pause();\n')
# sbbs.ini: the terminal server alone, telnet on our port, no look-ups (no network here)
p = bbs + '/ctrl/sbbs.ini'; s = open(p).read()
def setkey(sec, key, val):
    global s
    a = s.find('\n[' + sec + ']'); b = s.find('\n[', a + 1); b = len(s) if b < 0 else b
    body = s[a:b]
    body, n = re.subn(r'(?m)^(\s*)' + key + r'\s*=.*$', lambda m: m.group(1) + key + ' = ' + val, body, count=1)
    if not n: body = body.rstrip('\n') + '\n\t' + key + ' = ' + val + '\n'
    s = s[:a] + body + s[b:]
setkey('Global', 'Interface', '127.0.0.1')
setkey('BBS', 'TelnetPort', port)
setkey('BBS', 'Options', 'NO_HOST_LOOKUP | NO_QWK_EVENTS')
for sec in ('Mail', 'FTP', 'Web', 'Services'): setkey(sec, 'AutoStart', 'false')
open(p, 'w').write(s)
PY
# two callers with real names (user records made with Synchronet's makeuser)
( cd "$BBS/exec" && ./makeuser "$BBS/ctrl" NEWSHOUND -R "John Smith" -P JOHNPW -N john@example.com -L "Springfield, IL" -Z 62701 -A "1 Main St" -T 217-555-0101 -B 01/15/70 -G M -S 50 \
  && ./makeuser "$BBS/ctrl" SPARKY -R "Mary Ann Jones" -P MARYPW -N mary@example.com -L "Springfield, IL" -Z 62701 -A "1 Main St" -T 217-555-0101 -B 01/15/70 -G M -S 50 ) > "$WORK/out/makeuser.log" 2>&1 \
  || { echo "makeuser failed:"; cat "$WORK/out/makeuser.log"; exit 1; }
# 4. sbbs in its own mount namespace: /usr/bin with the two programs over it, WORK/srv as /srv
unshare --mount --propagation private bash -c '
  mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$1/ns/up,workdir=$1/ns/wk" /usr/bin
  mount --bind "$1/srv" /srv
  cd /srv/bbs/ctrl && SBBSCTRL=/srv/bbs/ctrl exec /srv/bbs/exec/sbbs' _ "$WORK" < /dev/null > "$WORK/out/sbbs.log" 2>&1 &
echo $! > "$WORK/sbbs.pid"
trap 'kill "$(cat "$WORK/sbbs.pid")" 2>/dev/null || true; wait 2>/dev/null || true' EXIT INT TERM
listening 90 || { echo "sbbs did not start"; tail -20 "$WORK/out/sbbs.log"; exit 1; }
sleep 2
S1="Door test tonight"; S2="Second article"
rc=0
run() { local out=$1; shift; env PORT=$PORT OUT="$WORK/out/$out" "$@" $PY "$KIT/caller.py" || { echo "caller $out failed"; rc=1; }; sleep 2; }
keepdrop() { mkdir -p "$WORK/out/$1/dropfiles"; cp "$BBS"/node*/DOOR32.SYS "$BBS"/node*/DORINFO*.DEF "$WORK/out/$1/dropfiles/" 2>/dev/null || true; }
run post1 MODE=post HANDLE=NEWSHOUND PW=JOHNPW ENTRY="Post News" SUBJECT="$S1" \
    BODY="The news door now runs inside Synchronet.|Posted over telnet by a scripted caller."
keepdrop post1; cp "$BBS/text/menu/NEWS.ANS" "$WORK/out/post1/NEWS.ANS" 2>/dev/null || true
run post2 MODE=post HANDLE=SPARKY PW=MARYPW ENTRY="Post News" SUBJECT="$S2" \
    BODY="The first article must follow below.|Mail @SYSOP@ if the box is broken."
keepdrop post2
run raw MODE=read HANDLE=SPARKY PW=MARYPW ENTRY="News without the flag"
run cut MODE=cut HANDLE=NEWSHOUND PW=JOHNPW ENTRY="Post News (cut entry)"
run slashcut MODE=cut HANDLE=SPARKY PW=MARYPW ENTRY="Post News (cut at a slash)"
for e in "DORINFO:Post News (DORINFO)" "DORREAL:Post News (DORINFO, real name)" "D32REAL:Post News (real name)" \
         "NODIR:Post News (no start-up directory)"; do
  rm -f "$BBS"/node*/DOOR32.SYS "$BBS"/node*/DORINFO*.DEF
  run "${e%%:*}" MODE=cut HANDLE=SPARKY PW=MARYPW ENTRY="${e#*:}"; keepdrop "${e%%:*}"
done
# 5. checks
for f in NEWS.ANS NEWS.ASC; do [ -f "$BBS/text/menu/$f" ] || { echo "no $f in text/menu"; rc=1; }; done
$PY "$KIT/check.py" "$WORK/out/post1/news-display.raw" "John Smith" "$S1" || rc=1
$PY "$KIT/check.py" "$WORK/out/post2/news-display.raw" "${POSTER2:-Mary Ann Jones}" "$S2" "$S1" "@SYSOP@" || rc=1
$PY - "$BBS/text/menu/NEWS.ASC" "$S2" "$S1" <<'PY' || rc=1
import sys; t = open(sys.argv[1], 'rb').read().decode('cp437'); a, b = t.find(sys.argv[2]), t.find(sys.argv[3])
print('NEWS.ASC order:', a, b); sys.exit(0 if 0 <= a < b else 1)
PY
# without P_NOATCODES the host expands @SYSOP@ and the box's right edge moves (what the page says):
# shown for the record, not required
echo "without the flag: $($PY "$KIT/check.py" "$WORK/out/raw/news-display.raw" "Mary Ann Jones" "$S2" "$S1" "@SYSOP@" | tr '\n' ';')"
echo "the page's entry ($(sed -n 's/^cmd = \(\/usr\/bin\/corvanto-post .*\)$/\1/p' "$SRC/docs/hosts/synchronet/xtrn.ini" | tr -d '\n' | wc -c) characters): $(sed -n 's/^cmd = \(\/usr\/bin\/corvanto-post .*\)$/\1/p' "$SRC/docs/hosts/synchronet/xtrn.ini")"
# the cut entry: the host cut it at 100 characters, corvanto-post refused before the caller typed
echo "over-long entry ($(tr -d '\n' < "$WORK/long-cmd.txt" | wc -c) characters): $(cat "$WORK/long-cmd.txt")"
grep -a -h 'likely cut the command line' "$WORK/out/sbbs.log" "$BBS"/node*/*.log "$BBS"/data/logs/* 2>/dev/null | head -n 1 \
  | sed 's/^/cut entry log: /' | tee "$WORK/out/cut-log-line.txt"
[ -s "$WORK/out/cut-log-line.txt" ] || { echo "no log line for the cut entry"; rc=1; }
grep -q 'not available' "$WORK/out/cut/door.txt" 2>/dev/null || { echo "cut entry: the caller was not told"; rc=1; }
grep -q 'Subject:' "$WORK/out/cut/door.txt" 2>/dev/null && { echo "cut entry: the questionnaire was shown"; rc=1; }
# a cut just after a "/" leaves a directory that exists: recorded, not required
echo "entry cut at a slash ($(tr -d '\n' < "$WORK/slash-cmd.txt" | wc -c) characters): $(grep -q 'Subject:' "$WORK/out/slashcut/door.txt" 2>/dev/null \
  && echo 'the questionnaire was shown (the cut is not seen)' || echo 'refused')"
# what each setting gives (recorded, not required): the name lines of the drop files for Mary Ann Jones (SPARKY)
for d in post2 DORINFO DORREAL D32REAL; do
  for f in "$WORK/out/$d"/dropfiles/*; do [ -f "$f" ] || continue
    case $f in *DOOR32.SYS) l="$(sed -n '6p' "$f" | tr -d '\r') / $(sed -n '7p' "$f" | tr -d '\r')"; k="lines 6/7";;
      *) l="$(sed -n '7p' "$f" | tr -d '\r') / $(sed -n '8p' "$f" | tr -d '\r')"; k="lines 7/8";; esac
    echo "name fields, $d: $(basename "$f") $k: $l"
  done
done
grep -q 'Subject:' "$WORK/out/NODIR/door.txt" 2>/dev/null && { echo "missing start-up directory: the door ran"; rc=1; }
echo "missing start-up directory: $(grep -a -h 'corvanto-missing' "$WORK/out/sbbs.log" | head -n 1)"
# 0Ch after lines shown since the last pause: the host pauses before it clears
$PY - "$WORK/out/raw/news-display.raw" <<'PY' || rc=1
import sys; d = open(sys.argv[1], 'rb').read(); a = d.find(b'line 3 before the news'); t = d.find(b'Corvanto by Marbelthorn')
between = d[a:t] if 0 <= a < t else b''
print('0Ch after three lines:', 'paused first' if b'[Hit a key]' in between else 'no pause', 'then cleared' if b'\x1b[2J' in between else '')
sys.exit(0 if 0 <= a < t else 1)
PY
kill -0 "$(cat "$WORK/sbbs.pid")" 2>/dev/null || { echo "sbbs died"; rc=1; }
$PY "$KIT/../common/render.py" "$BBS/text/menu/NEWS.ANS" > "$WORK/out/NEWS.ANS-80x25.txt"
cat "$WORK/out/NEWS.ANS-80x25.txt"
head -12 "$WORK/out/post2/dropfiles/DOOR32.SYS" 2>/dev/null | cat -A | sed 's/^/DOOR32.SYS: /'
cat "$WORK/host-version"; echo "result: $([ $rc = 0 ] && echo PASS || echo FAIL)  (evidence in $WORK/out)"
exit $rc
