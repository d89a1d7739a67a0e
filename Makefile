# The README's commands and a few helpers. Each build entry point first
# installs the Debian packages the build needs.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
# CI sets WERROR=ON so that a warning fails the build, and DEBUG_INFO=-g1
# (line tables only: enough for backtraces and the sanitizers' reports, and
# a shorter build on a small machine).
WERROR ?= OFF
DEBUG_INFO ?= -g

.PHONY: deps demo test test-asan test-tsan bench fuzz soak build clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=$(DEBUG_INFO) -DPREFLIGHT_WERROR=$(WERROR)
	cmake --build build/test -j $(JOBS)

# Runs the start-up against the local server (see scripts/demo.sh; player
# options in ARGS, e.g. make demo ARGS="--network none").
demo: build
	@DEMO_BUILD=build/test bash scripts/demo.sh $(ARGS)

test: build
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=$(DEBUG_INFO) -DPREFLIGHT_SANITIZE=ON -DPREFLIGHT_WERROR=$(WERROR)
	cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS)

# The suite under ThreadSanitizer; tests/tsan.supp lists the reports of third-party code.
test-tsan: deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DPREFLIGHT_TSAN=ON -DPREFLIGHT_WERROR=$(WERROR)
	cmake --build build/tsan -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --test-dir build/tsan --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DPREFLIGHT_BUILD_TESTS=OFF -DPREFLIGHT_BUILD_BENCH=ON
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# The libFuzzer targets of fuzz/, built with clang in build/fuzz and run one
# after the other for FUZZ_SECONDS each (see fuzz/run.sh: the corpus grows in
# build/fuzz/corpus, what crashed, hung or ran out of memory lands in
# build/fuzz/findings). Installs the compiler on first use.
FUZZ_SECONDS ?= 180
FUZZ_LLVM ?= 16
fuzz:
	@bash scripts/install-deps.sh clang-$(FUZZ_LLVM) libclang-rt-$(FUZZ_LLVM)-dev
	CC=clang-$(FUZZ_LLVM) CXX=clang++-$(FUZZ_LLVM) cmake -S . -B build/fuzz $(CMAKE_GEN) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPREFLIGHT_BUILD_TESTS=OFF -DPREFLIGHT_BUILD_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzz_programs
	bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# The crash-safety test's long form: the player killed at random moments of
# fresh first starts, SOAK_KILLS kills in all.
SOAK_KILLS ?= 200
soak: build
	PREFLIGHT_SOAK_KILLS=$(SOAK_KILLS) build/test/tests/test_e2e --gtest_filter='CrashSafetyTest.Soak*'

clean:
	rm -rf build
