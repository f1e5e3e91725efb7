#!/usr/bin/env bash
# Two runs with a prefix of stars; the second one never ends (killed after
# 20 seconds here). Give the built door as the first argument.
set -u
door=${1:-build/corvanto}
door=$(cd "$(dirname "$door")" && pwd)/$(basename "$door")
node=$(mktemp -d)
trap 'rm -rf "$node"' EXIT
cd "$node"
printf 'Subject\r\nBody\r\n' > CORVANTO.ASW
prefix='/ALTERNATE(************************X)'
"$door" /NOKILL "$prefix" > /dev/null
echo "first run: exit $?"
timeout 20 "$door" /NOKILL "$prefix" > /dev/null
status=$?
[ "$status" -eq 124 ] && echo "second run: still busy after 20 seconds" || echo "second run: exit $status"
ls
