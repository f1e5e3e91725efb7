# As root on a bare Debian machine, in the directory that holds the package.
# The board's own user runs every call; it cannot log in.
id bbs >/dev/null 2>&1 || useradd --system --user-group --home-dir /srv/bbs --shell /usr/sbin/nologin bbs
# /srv/bbs is each call's working directory; the news and the log are the bbs user's.
install -d -m 755 /srv/bbs
install -d -o bbs -g bbs -m 755 /srv/bbs/news /srv/bbs/log
# The programs: corvanto, corvanto-post and corvanto-admin in /usr/bin.
dpkg -i corvanto_*_amd64.deb
