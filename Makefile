# Entry points for people and CI. `make test` is what CI runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The benchmarks build in a release tree of their own (bench/run_format_benchmarks.sh), not here.
CMAKE_FLAGS ?= -DMIRELTA_SANITIZE=ON -DMIRELTA_WERROR=ON -DMIRELTA_BUILD_BENCHMARKS=OFF
# Let ccache reuse objects between clones of the tree in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: setup configure build test run clean

setup:
	bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

# Builds the program as a release (optimised, no sanitizers, no tests) in a build folder of its
# own and starts it (under Xvfb when there is no display); ARGS go to the program. `make test`
# keeps the sanitizer build in $(BUILD_DIR).
RUN_BUILD_DIR ?= build-release
run: setup
	cmake -S . -B $(RUN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRELTA_SANITIZE=OFF \
	  -DMIRELTA_BUILD_TESTS=OFF -DMIRELTA_BUILD_BENCHMARKS=OFF
	cmake --build $(RUN_BUILD_DIR) -j $(JOBS)
	BUILD_DIR=$(RUN_BUILD_DIR) bash scripts/run.sh $(ARGS)

clean:
	rm -rf $(BUILD_DIR)
