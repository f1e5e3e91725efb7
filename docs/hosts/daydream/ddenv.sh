# appended to /srv/bbs/daydream/scripts/ddenv.sh: the log of corvanto-post and the door
export CORVANTO_LOG=/srv/bbs/daydream/logfiles/corvanto.log
