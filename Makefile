# A thin wrapper over CMake; plain cmake and ctest work as well.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build test demo bench fuzz lint install deb win-zip clean

all: build

build:
	@tools/ensure-packages build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test:
	@tools/ensure-packages test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTO_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@tools/demo $(BUILD)

bench:
	@tools/ensure-packages bench
	@tools/bench $(if $(filter 1,$(BIG)),--big)
	@tools/bench-web

fuzz:
	@tools/fuzz

# clang-format and clang-tidy over the code, with this build's compile commands.
lint:
	@tools/ensure-packages lint
	@tools/lint $(BUILD)

# Installs the programs, their man pages and the host setups under
# $(DESTDIR)$(PREFIX); an existing build is only brought up to date.
install:
	@test -f $(BUILD)/CMakeCache.txt || $(MAKE) build BUILD=$(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same install, for /usr (dpkg -i build-deb/*.deb).
deb:
	@tools/ensure-packages deb
	cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCORVANTO_TESTS=OFF \
	      -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB
	for package in build-deb/*.deb; do tools/deb-built-using "$$package"; done
	@ls build-deb/*.deb

# The Windows programs, cross-built with MinGW-w64, in a zip with the docs.
win-zip:
	@tools/win-zip

clean:
	rm -rf $(BUILD) build-*
