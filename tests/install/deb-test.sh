#!/bin/sh
# The Debian package of this build: it holds the three programs, their
# compressed man pages, the sysop's README, the copyright file and the
# changelog for /usr, lintian finds no error in it (where lintian is
# installed), it installs with dpkg into a root of its own, its programs run
# there, and man finds and renders "corvanto" from it. Skips (77) with the
# reason where dpkg or cpack's helpers are missing.
# Usage: deb-test.sh BUILD_DIR
set -eu
build_dir=$1
for tool in dpkg dpkg-deb dpkg-shlibdeps file cpack readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is missing (install dpkg-dev, file and binutils)"
    exit 77
  fi
done
# Every program tells the build's one version.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
test -n "$version" || { echo "no project version in $build_dir/CMakeCache.txt"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" \
   -D CPACK_PACKAGING_INSTALL_PREFIX=/usr -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
"$(dirname "$0")/../../tools/deb-built-using" "$deb"
case "$(dpkg-deb -f "$deb" Built-Using)" in
  *"glibc (= "*"gcc-"*) ;;
  *) echo "the package names no Built-Using glibc and gcc"; exit 1 ;;
esac
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/corvanto ./usr/bin/corvanto-post ./usr/bin/corvanto-admin \
            ./usr/share/man/man1/corvanto.1.gz ./usr/share/man/man1/corvanto-post.1.gz \
            ./usr/share/man/man1/corvanto-admin.1.gz ./usr/share/doc/corvanto/hosts/README.md \
            ./usr/share/doc/corvanto/README.md ./usr/share/doc/corvanto/several-machines.md \
            ./usr/share/doc/corvanto/copyright \
            ./usr/share/doc/corvanto/changelog.gz ./etc/corvanto.conf ./etc/logrotate.d/corvanto \
            ./usr/lib/systemd/system/corvanto-news.socket \
            ./usr/lib/systemd/system/corvanto-news@.service; do
  case "$contents" in *" $path"*) ;; *) echo "the package lacks $path"; exit 1 ;; esac
done
# The settings file and the log's rotation are the sysop's: dpkg keeps edits.
for conffile in /etc/corvanto.conf /etc/logrotate.d/corvanto; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx "$conffile" ||
    { echo "the package does not keep $conffile as a conffile"; exit 1; }
done
# Debian's own checks of a package find no error in it.
if command -v lintian >/dev/null 2>&1; then
  if ! found=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1); then
    echo "lintian finds errors in $(basename "$deb"):"
    echo "$found"
    exit 1
  fi
else
  echo "lintian is not installed: the package was not checked by it"
fi
# The package depends on every shared library its programs need (a wholly
# static program needs none): on a package of this machine that holds it.
depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
dpkg-deb -x "$deb" "$work/unpacked"
for program in corvanto corvanto-post corvanto-admin; do
  for library in $(readelf -d "$work/unpacked/usr/bin/$program" |
                   sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    holders=$(dpkg -S "*/$library" 2>/dev/null | sed 's/: \/.*//; s/, /\n/g' | sed 's/:.*//' |
              sort -u)
    [ -n "$holders" ] || { echo "$program needs $library, which no package holds"; exit 1; }
    named=no
    for holder in $holders; do
      case "$depends" in *" $holder "*) named=yes ;; esac
    done
    [ "$named" = yes ] ||
      { echo "$program needs $library, but the package names none of:" $holders; exit 1; }
  done
done

# dpkg -i into a root of its own: its database is made empty, and the
# libraries the package depends on are this machine's.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
     --log=/dev/null -i "$deb" >/dev/null
for program in corvanto corvanto-post corvanto-admin; do
  told=$("$root/usr/bin/$program" --version)
  test "$told" = "$program $version" || { echo "$program tells \"$told\", not $version"; exit 1; }
done

# The installed README is the sysop's guide, not the developers' notes.
readme=$(cat "$root/usr/share/doc/corvanto/README.md")
case "$readme" in
  *"When posts fail"*"corvanto-admin"*"check"*) ;;
  *) echo "the installed README is not the sysop's guide"; exit 1 ;;
esac
case "$readme" in
  *"make bench"* | *Wine*) echo "the installed README holds the developers' notes"; exit 1 ;;
esac
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/corvanto/copyright" || { echo "the copyright file is not machine-readable"; exit 1; }

if command -v man >/dev/null 2>&1; then
  page=$(MANWIDTH=80 man -M "$root/usr/share/man" corvanto 2>&1)
  case "$page" in
    *"CORVANTO(1)"*"EXIT STATUS"*) ;;
    *) echo "man corvanto did not render: $page"; exit 1 ;;
  esac
else
  echo "man is not installed: man corvanto was not rendered"
fi
echo "$(basename "$deb") installs and man corvanto renders"
