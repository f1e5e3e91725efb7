#!/bin/sh
# Builds the door and runs it on a sample node, from a shell alone: as root
# it first installs what the machine lacks (make, cmake, g++); otherwise it
# names what is missing and stops. Then: make demo.
set -eu
cd "$(dirname "$0")"
sh tools/ensure-packages build
exec make demo "$@"
