#!/bin/sh
# Builds everything and runs every test, from a shell alone: as root it
# first installs what the machine lacks (make, cmake, g++, the test
# libraries, man-db for the man page test); otherwise it names what is
# missing and stops. Then: make test.
set -eu
cd "$(dirname "$0")"
sh tools/ensure-packages test
exec make test "$@"
