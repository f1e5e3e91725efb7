# Shell helpers the run scripts share; each sources this after setting MIRROR and PORT.

# gitdir OWNER+NAME: the bare snapshot of a host's repository under $MIRROR
gitdir() {
  local d
  for d in "$MIRROR/$1/repo/.git" "$MIRROR/$1/repo" "$MIRROR/$1"; do
    [ -f "$d/HEAD" ] && { echo "$d"; return; }
  done
  echo "no snapshot $1 under $MIRROR" >&2; exit 2
}

# listening SECONDS: waits up to SECONDS for the host to take calls on $PORT
listening() {
  local i
  for i in $(seq "$1"); do
    (echo > /dev/tcp/127.0.0.1/"$PORT") 2>/dev/null && return 0
    sleep 1
  done
  return 1
}
