# Thin wrappers over CMake. `make run` and `make test` install what is missing first.
JOBS      ?= $(shell nproc)
TEST_DIR  ?= build/test
RUN_DIR   ?= build/release
BENCH_DIR ?= build/bench
FUZZ_DIR  ?= build/fuzz
FUZZ_SECONDS ?= 60
XVFB      := xvfb-run -a -s "-screen 0 1920x1080x24"
# Every form builds with clang: its precompiled headers load only what a unit uses, which makes a
# fresh build several times cheaper than with g++.
CLANG     := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
APP       := $(RUN_DIR)/KnobforgeReruzov_artefacts/Release/Standalone/Knobforge-Reruzov

.PHONY: deps run test bench asan tsan start-loop fuzz soak build-cost clean

deps:
	@./scripts/install-deps

run: deps
	cmake -S . -B $(RUN_DIR) $(CLANG) -DCMAKE_BUILD_TYPE=Release -DKF_BUILD_TESTS=OFF
	cmake --build $(RUN_DIR) -j$(JOBS) --target KnobforgeReruzov_Standalone
	@if [ -n "$$DISPLAY" ]; then "$(APP)"; \
	else echo "No display: starting Knobforge-Reruzov under xvfb-run"; $(XVFB) "$(APP)"; fi

# Every entry runs once: a test that fails only on a loaded machine is mended, not run again.
# Twice as many entries as cores run side by side: most of them wait on the application they
# drive; the busy ones take two slots each (kf_count_cpu in tests/CMakeLists.txt).
test: deps
	cmake -S . -B $(TEST_DIR) $(CLANG) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(TEST_DIR) -j$(JOBS)
	cd $(TEST_DIR) && $(XVFB) ctest --output-on-failure -j$$(( 2 * $(JOBS) ))

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CLANG) -DCMAKE_BUILD_TYPE=Release -DKF_BUILD_TESTS=OFF -DKF_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS)
	BENCH_DIR=$(BENCH_DIR) ./scripts/run-benches

# Engine and device tests under the sanitizers; not part of `make test`.
asan tsan: deps
	cmake -S . -B build/$@ $(CLANG) -DCMAKE_BUILD_TYPE=Debug -DKF_SANITIZE=$(if $(filter asan,$@),address,thread)
	cmake --build build/$@ -j$(JOBS)
	cd build/$@ && $(XVFB) ctest --output-on-failure -j$(JOBS)

# The standalone quit and started again START_LOOPS times after session 2 is stored in the Patch
# load mode (ScreenStartLoopTest), in the address and the thread sanitizers' builds; every run must
# end cleanly. `make test` plays two rounds of it.
START_LOOPS ?= 100
start-loop: deps
	for s in asan tsan; do \
	    cmake -S . -B build/$$s $(CLANG) -DCMAKE_BUILD_TYPE=Debug -DKF_SANITIZE=$$([ $$s = asan ] && echo address || echo thread) \
	    && cmake --build build/$$s -j$(JOBS) --target screen_tests \
	    && (cd build/$$s/tests && KF_START_LOOPS=$(START_LOOPS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	        ./screen_tests --gtest_filter='ScreenStartLoopTest.*') || exit 1; \
	done

# libFuzzer targets built with clang into their own folder; each runs FUZZ_SECONDS on all cores.
# `make fuzz FUZZ_TARGETS="hub_bytes patch_xml"` runs only those.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) $(CLANG) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKF_FUZZ=ON -DKF_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target fuzz_all
	FUZZ_DIR=$(FUZZ_DIR) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) $(XVFB) ./scripts/fuzz $(FUZZ_TARGETS)

# Chains of a musician's actions over the window, SOAK_CHAINS of them (from SOAK_SEED), eight
# processes side by side; `make test` plays seeds 1 to 24 of them (three in each of the eight blocks).
SOAK_CHAINS ?= 10000
SOAK_SEED   ?= 1
soak: deps
	cmake -S . -B $(TEST_DIR) $(CLANG) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(TEST_DIR) -j$(JOBS) --target window_tests
	./scripts/soak-chains $(TEST_DIR)/tests/window_tests $(SOAK_CHAINS) $(SOAK_SEED)

# CPU and wall time of a fresh `make test` build without the compiler cache (scripts/build-cost).
build-cost: deps
	./scripts/build-cost

clean:
	rm -rf build
