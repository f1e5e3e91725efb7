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

# build_door: copies $SRC into $WORK/door (without its build folders), builds corvanto and
# corvanto-post there (Release, -j${JOBS:-6}, the log in $WORK/out/door-build.log), sets POST and
# stops the check when either is missing
build_door() {
  cp -a "$SRC"/. "$WORK/door/"; rm -rf "$WORK/door/build" "$WORK/door"/build-*
  cmake -S "$WORK/door" -B "$WORK/door/build" -DCMAKE_BUILD_TYPE=Release > "$WORK/out/door-build.log" 2>&1
  cmake --build "$WORK/door/build" -j"${JOBS:-6}" --target corvanto corvanto-post >> "$WORK/out/door-build.log" 2>&1
  POST=$(find "$WORK/door/build" -type f -name corvanto-post -perm -u+x | head -n 1)
  [ -n "$POST" ] && [ -x "$(dirname "$POST")/corvanto" ] || { echo "corvanto-post/corvanto not built"; exit 1; }
}
