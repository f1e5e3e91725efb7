#!/bin/sh
# make install DESTDIR=... into a fresh directory, then the installed
# programs run: each tells its version, corvanto-post finds the door beside
# it, and the man pages render.
# Usage: install-test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
# Every program tells the build's one version.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
test -n "$version" || { echo "no project version in $build_dir/CMakeCache.txt"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

make -s -C "$source_dir" install BUILD="$build_dir" DESTDIR="$root" PREFIX=/usr >/dev/null
for program in corvanto corvanto-post corvanto-admin; do
  test -x "$root/usr/bin/$program" || { echo "no $program installed"; exit 1; }
  test -f "$root/usr/share/man/man1/$program.1.gz" || test -f "$root/usr/share/man/man1/$program.1" ||
    { echo "no man page of $program"; exit 1; }
done
for program in corvanto corvanto-post corvanto-admin; do
  told=$("$root/usr/bin/$program" --version)
  test "$told" = "$program $version" || { echo "$program tells \"$told\", not $version"; exit 1; }
done
test -f "$root/usr/share/doc/corvanto/hosts/enigma.md"
test -f "$root/usr/share/doc/corvanto/hosts/daydream/externalcommands.cfg"
# The page the guide names for nodes on several machines stands beside it.
test -f "$root/usr/share/doc/corvanto/several-machines.md" || { echo "no several-machines.md"; exit 1; }
# The commented settings file and the log's rotation are installed, and an
# install over them keeps what the sysop wrote there.
grep -q '^#textfiles' "$root/etc/corvanto.conf" || { echo "no commented /etc/corvanto.conf"; exit 1; }
test -f "$root/etc/logrotate.d/corvanto" || { echo "no /etc/logrotate.d/corvanto"; exit 1; }
echo "textfiles = /srv/bbs/mine/" >"$root/etc/corvanto.conf"
echo "# the sysop's rotation" >"$root/etc/logrotate.d/corvanto"
make -s -C "$source_dir" install BUILD="$build_dir" DESTDIR="$root" PREFIX=/usr >/dev/null
test "$(cat "$root/etc/corvanto.conf")" = "textfiles = /srv/bbs/mine/" ||
  { echo "a second install replaced the sysop's /etc/corvanto.conf"; exit 1; }
test "$(cat "$root/etc/logrotate.d/corvanto")" = "# the sysop's rotation" ||
  { echo "a second install replaced the sysop's /etc/logrotate.d/corvanto"; exit 1; }

# No caller: corvanto-post has found its door, asked, and ended with nothing.
node=$(mktemp -d)
trap 'rm -rf "$root" "$node"' EXIT
output=$(cd "$node" && "$root/usr/bin/corvanto-post" 5 </dev/null)
case "$output" in
  *"The line was closed: nothing was posted."*) ;;
  *) echo "corvanto-post did not run: $output"; exit 1 ;;
esac

if command -v man >/dev/null 2>&1; then
  page=$(MANWIDTH=80 man -l "$(ls "$root"/usr/share/man/man1/corvanto.1*)" 2>&1)
  for part in "EXIT STATUS" "/TXTFILES(directory)" "NEWS.LCK" "EXAMPLES"; do
    case "$page" in *"$part"*) ;; *) echo "man corvanto lacks $part"; exit 1 ;; esac
  done
  page=$(MANWIDTH=80 man -l "$(ls "$root"/usr/share/man/man1/corvanto-admin.1*)" 2>&1)
  for part in "EXIT STATUS" "backups on" "restore" "EXAMPLES"; do
    case "$page" in *"$part"*) ;; *) echo "man corvanto-admin lacks $part"; exit 1 ;; esac
  done
else
  echo "man is not installed: the man page was not rendered"
fi
echo "installed and ran under $root"
