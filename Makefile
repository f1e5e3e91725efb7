# A thin wrapper over CMake; plain cmake and ctest work as well.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo bench fuzz clean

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
	@tools/bench

fuzz:
	@tools/fuzz

clean:
	rm -rf $(BUILD) build-*
