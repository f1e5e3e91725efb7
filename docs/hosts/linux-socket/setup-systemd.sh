# systemd: the socket unit listens, and each connection starts the service.
cp corvanto-news.socket corvanto-news@.service /etc/systemd/system/
systemctl daemon-reload
systemctl enable --now corvanto-news.socket
