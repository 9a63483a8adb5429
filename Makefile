# Thin layer over CMake. `make run` builds and starts the browser; `make test` builds and runs
# every test. Both install the Debian packages they need first (scripts/packages.txt).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
SANITIZE ?= OFF
PREFIX ?= /usr/local
# `make fuzz`: seconds each fuzz target runs, and the clang build the targets live in.
FUZZ_SECONDS ?= 60
# ... and the inputs after which a target stops early (-1: no limit).
FUZZ_RUNS ?= -1
FUZZ_BUILD_DIR ?= build-fuzz
# `make package`: the program alone (no tests), built in a folder of its own.
PACKAGE_BUILD_DIR ?= build-package

.PHONY: run test build deps configure clean bench install package fuzz voice-model

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVALIS_SANITIZE=$(SANITIZE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./scripts/run.sh $(BUILD_DIR)

test: build
	./scripts/test.sh $(BUILD_DIR)

# Installs the program folder under $(PREFIX)/lib/orvalis, the commands in $(PREFIX)/bin and
# the desktop's files under $(PREFIX)/share.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package in $(PACKAGE_BUILD_DIR)/package/: the program alone is built for it, without
# the tests or sanitizers, in a folder of its own (the same files as `make install` of any build).
package: deps
	cmake -S . -B $(PACKAGE_BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVALIS_SANITIZE=OFF -DORVALIS_TESTS=OFF
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS)
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

# Trains the voice command classifier anew (Debian's python3-torch; slow, low priority) and
# writes voice/model/classifier.bin, which the build installs. Not part of `make test`.
voice-model: build
	cmake --build $(BUILD_DIR) --target voice-model

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DORVALIS_FUZZ=ON -DORVALIS_TESTS=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets
	FUZZ_RUNS=$(FUZZ_RUNS) ./scripts/fuzz.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(PACKAGE_BUILD_DIR)
