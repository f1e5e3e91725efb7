# inetd: Debian's openbsd-inetd, with the board's line added to /etc/inetd.conf.
apt-get update
apt-get install -y openbsd-inetd
grep -q corvanto-post /etc/inetd.conf || cat inetd.conf >> /etc/inetd.conf
service openbsd-inetd restart
