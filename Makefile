# Entry points for people and CI. `make test` is what CI runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DMIRELTA_SANITIZE=ON -DMIRELTA_WERROR=ON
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

# Builds and starts the program (under Xvfb when there is no display); ARGS go to the program.
run: build
	BUILD_DIR=$(BUILD_DIR) bash scripts/run.sh $(ARGS)

clean:
	rm -rf $(BUILD_DIR)
