# The README's commands and a few helpers. Each build entry point first
# installs the Debian packages the build needs.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
# CI sets WERROR=ON so that a warning fails the build.
WERROR ?= OFF

.PHONY: deps demo test test-asan bench build clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DPREFLIGHT_WERROR=$(WERROR)
	cmake --build build/test -j $(JOBS)

# Runs the start-up against the local server (see scripts/demo.sh; player
# options in ARGS, e.g. make demo ARGS="--network none").
demo: build
	@DEMO_BUILD=build/test bash scripts/demo.sh $(ARGS)

test: build
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DPREFLIGHT_SANITIZE=ON -DPREFLIGHT_WERROR=$(WERROR)
	cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DPREFLIGHT_BUILD_TESTS=OFF -DPREFLIGHT_BUILD_BENCH=ON
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
