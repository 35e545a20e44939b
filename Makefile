# Thin wrappers over CMake. `make run` and `make test` install what is missing first.
JOBS      ?= $(shell nproc)
TEST_DIR  ?= build/test
RUN_DIR   ?= build/release
BENCH_DIR ?= build/bench
XVFB      := xvfb-run -a -s "-screen 0 1920x1080x24"
APP       := $(RUN_DIR)/KnobforgeReruzov_artefacts/Release/Standalone/Knobforge-Reruzov

.PHONY: deps run test bench asan tsan clean

deps:
	@./scripts/install-deps

run: deps
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release -DKF_BUILD_TESTS=OFF
	cmake --build $(RUN_DIR) -j$(JOBS) --target KnobforgeReruzov_Standalone
	@if [ -n "$$DISPLAY" ]; then "$(APP)"; \
	else echo "No display: starting Knobforge-Reruzov under xvfb-run"; $(XVFB) "$(APP)"; fi

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(TEST_DIR) -j$(JOBS)
	mkdir -p build/screenshots
	cd $(TEST_DIR) && $(XVFB) ctest --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DKF_BUILD_TESTS=OFF -DKF_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS)
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; "$$b" || exit 1; done

# Engine and device tests under the sanitizers; not part of `make test`.
asan tsan: deps
	cmake -S . -B build/$@ -DCMAKE_BUILD_TYPE=Debug -DKF_SANITIZE=$(if $(filter asan,$@),address,thread)
	cmake --build build/$@ -j$(JOBS)
	cd build/$@ && $(XVFB) ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf build
