#!/usr/bin/env bash
# Nodes on two machines over one GlusterFS volume: every article once in both bulletins.
#
#   tools/multinode/run-gluster-check.sh        # as root, from the checkout, after make build
#
# Starts glusterd in network, mount and process namespaces of its own (its state, brick and logs
# in the check's work directory; the machine's /var/lib/glusterd, /run and network are not
# touched), makes a one-brick volume with the options docs/several-machines.md gives (among them
# performance.open-behind off and performance.stat-prefetch off), mounts it twice through
# FUSE (two clients, as two machines), and runs tools/multinode/nodes.py: 2 x 10 nodes posting at
# once through corvanto-post and then through the door run directly, SIGKILLs at random in 4 of
# 10 runs, and the counts. Ends with `result: PASS` or `result: FAIL`; everything it started
# stops with its namespaces, and its work directory is removed (KEEP=1 keeps it).
#
# Settings: BUILD (the folder with corvanto, corvanto-post and corvanto-admin; default build in
# the checkout), WORK (default a new directory under the system's temporary directory), NODES
# (a machine; 10), RUNS (10), KILL_RUNS (4), POSTS (articles a node posts in a run; 5), SEED,
# MODES (post,door), VOLUME_OPTIONS (the volume's options, "option value" one pair a line, in
# place of the page's; VOLUME_OPTIONS= keeps Gluster's defaults),
# CLIENT_OPTIONS (more options of the two glusterfs clients), LIMIT (seconds for the nodes; 2400).
# Installs Debian's glusterfs-server and glusterfs-client when glusterd or the client is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# Lazily unmounts every FUSE mount this mount namespace holds that is not under $1 (the check's
# own): a copy made by unshare of another program's FUSE mount would otherwise keep it from
# ending. Deepest first; mountinfo's mount points escape spaces and the like as octal.
drop_foreign_fuse() {
  local own=$1 point kind
  while read -r point kind; do
    point=$(printf '%b' "$point")
    case $point in "$own"/*) continue ;; esac
    timeout 10 umount -l "$point" 2> /dev/null || echo "could not let go of $point ($kind)"
  done < <(awk '{ for (i = 7; $i != "-"; i++) ; if ($(i + 1) ~ /^fuse/ && $(i + 1) != "fusectl")
                    print length($5), $5, $(i + 1) }' /proc/self/mountinfo |
           sort -rn | cut -d' ' -f2-)
}

if [ "${1:-}" = --inside ]; then
  # Inside the namespaces: nothing here is seen by the machine.
  W=$2
  drop_foreign_fuse "$W"
  # shellcheck disable=SC2317 # run by the trap
  leave() {  # the clients and glusterd end here, whatever stopped the check
    trap - EXIT
    for client in 1 2; do
      mountpoint -q "$W/machine$client" && timeout 20 umount -l "$W/machine$client"
    done
    pkill -KILL -P 1 2> /dev/null  # only this process namespace's: the check is its init
    true
  }
  trap leave EXIT
  trap 'exit 3' INT TERM HUP
  ip link set lo up
  mount -t tmpfs -o mode=0755 corvanto-run /run     # glusterd's sockets and pid files
  mkdir -p /run/gluster
  mount --bind "$W/glusterd" /var/lib/glusterd
  mount --bind "$W/log" /var/log/glusterfs
  # The brick's host name: glusterd refuses "localhost" and 127.0.0.1 for a brick.
  printf '127.0.0.1 localhost\n127.0.0.2 corvanto-brick\n' > "$W/hosts"
  mount --bind "$W/hosts" /etc/hosts
  cat > "$W/glusterd.vol" <<VOL
volume management
    type mgmt/glusterd
    option working-directory $W/glusterd
    option transport-type socket
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
    option max-port 60999
end-volume
VOL
  timeout 60 glusterd -f "$W/glusterd.vol" -l "$W/log/glusterd.log" -p "$W/glusterd.pid" ||
    { echo "cannot run here: glusterd did not start: $(tail -n 3 "$W/log/glusterd.log")"; exit 2; }
  for _ in $(seq 50); do timeout 10 gluster volume list > /dev/null 2>&1 && break; sleep 0.2; done
  gluster_do() { timeout 120 gluster --mode=script "$@" > "$W/log/cli.log" 2>&1 ||
    { echo "cannot run here: gluster $*: $(tail -n 1 "$W/log/cli.log")"; exit 2; }; }
  gluster_do volume create news "corvanto-brick:$W/brick" force
  # The options docs/several-machines.md gives a board's volume.
  while read -r option value; do
    [ -n "$option" ] && gluster_do volume set news "$option" "$value"
  done <<< "${VOLUME_OPTIONS-performance.open-behind off
performance.stat-prefetch off
performance.quick-read off
performance.io-cache off
performance.read-ahead off
performance.readdir-ahead off}"
  gluster_do volume start news
  timeout 60 gluster volume info news | sed -n 's/^\(performance\|features\|network\)\./  option: &/p'
  for client in 1 2; do
    # shellcheck disable=SC2086 # CLIENT_OPTIONS is a list of options
    timeout 60 glusterfs --volfile-server=corvanto-brick --volfile-id=news ${CLIENT_OPTIONS:-} \
      -l "$W/log/client$client.log" "$W/machine$client" ||
      { echo "cannot run here: the FUSE mount of client $client failed:" \
          "$(tail -n 3 "$W/log/client$client.log")"; exit 2; }
  done
  for client in 1 2; do
    for _ in $(seq 50); do mountpoint -q "$W/machine$client" && break; sleep 0.2; done
    mountpoint -q "$W/machine$client" ||
      { echo "cannot run here: client $client is not mounted: $(tail -n 2 "$W/log/client$client.log")"
        exit 2; }
  done
  echo "glusterfs $(glusterfs --version | sed -n '1s/^glusterfs //p'): volume news of one brick," \
    "mounted by two clients at $W/machine1 and $W/machine2${CLIENT_OPTIONS:+ with $CLIENT_OPTIONS}"
  status=0
  timeout -s KILL "${LIMIT:-2400}" python3 "$here/nodes.py" --programs "$BUILD" --mount "$W/machine1" --mount "$W/machine2" \
    --work "$W/nodes" --nodes "${NODES:-10}" --runs "${RUNS:-10}" --kill-runs "${KILL_RUNS:-4}" \
    --posts "${POSTS:-5}" --modes "${MODES:-post,door}" ${SEED:+--seed "$SEED"} || status=$?
  exit "$status"
fi

SRC=$(cd "$here/../.." && pwd)
BUILD=${BUILD:-$SRC/build}
BUILD=$(cd "$BUILD" 2>/dev/null && pwd || echo "$BUILD")
export BUILD
began=$(date +%s)
made='' ready='' WORK=${WORK:-}
cleanup() {  # removes what the check made, once
  [ -n "$ready" ] || return 0
  if [ "${KEEP:-0}" = 1 ]; then echo "kept $WORK"; ready=; return 0; fi
  rm -rf "$WORK/glusterd" "$WORK/log" "$WORK/brick" "$WORK/machine1" "$WORK/machine2" \
    "$WORK/nodes" "$WORK/hosts" "$WORK/glusterd.vol" "$WORK/glusterd.pid"
  [ -z "$made" ] || rmdir "$made"
  ready=
}
trap cleanup EXIT
trap 'exit 3' INT TERM HUP
finish() {  # the result line, with how long the check took
  cleanup
  echo "took $(( $(date +%s) - began )) s"
  echo "result: $1"
  exit "$([ "$1" = PASS ] && echo 0 || echo 1)"
}
cannot() { echo "cannot run here: $*"; finish FAIL; }

[ "$(id -u)" = 0 ] || cannot "the check needs root (namespaces, glusterd, FUSE mounts)"
for program in corvanto corvanto-post corvanto-admin; do
  [ -x "$BUILD/$program" ] || cannot "no $BUILD/$program: run make build first (or set BUILD)"
done
if ! command -v glusterd > /dev/null || ! command -v glusterfs > /dev/null; then
  echo "installing glusterfs-server and glusterfs-client"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q glusterfs-server glusterfs-client \
    > /dev/null || cannot "glusterfs-server and glusterfs-client could not be installed"
fi
command -v python3 > /dev/null || cannot "python3 is missing"
# One check at a time on a machine: two would share the brick's port and the FUSE device's load.
lockdir=/run/lock
[ -d "$lockdir" ] || lockdir=${TMPDIR:-/tmp}
exec 8> "$lockdir/corvanto-gluster-check.lock"
flock -n 8 || cannot "another run of the check is under way on this machine"
[ -c /dev/fuse ] || cannot "no /dev/fuse: FUSE is not available (modprobe fuse?)"
{ exec 9<> /dev/fuse; } 2> /dev/null || cannot "/dev/fuse cannot be opened"
exec 9>&-
timeout 10 unshare --net --mount --pid --fork true 2> /dev/null ||
  cannot "network, mount and process namespaces cannot be made (unshare failed)"

if [ -z "$WORK" ]; then
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/corvanto-gluster.XXXXXX")
  made=$WORK
fi
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
mkdir -p "$WORK/glusterd" "$WORK/log" "$WORK/brick" "$WORK/machine1" "$WORK/machine2" "$WORK/nodes"
ready=1

echo "programs from $BUILD; work in $WORK"
status=0
# The inside gets the limit of its nodes and a few minutes for glusterd, its volume and mounts.
timeout -s KILL $(( ${LIMIT:-2400} + 600 )) \
  unshare --net --mount --pid --fork --kill-child --mount-proc --propagation private \
  "$here/$(basename "$0")" --inside "$WORK" || status=$?
case $status in
  0) finish PASS ;;
  1) echo "articles lost, doubled, torn or left waiting, or a program hung (the counts above)"
     finish FAIL ;;
  2) finish FAIL ;;  # the reason is printed above
  *) echo "the check inside the namespaces ended with status $status"; finish FAIL ;;
esac
