# Front door: `make run` and `make test` are all a newcomer needs.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
# The suites run side by side, one per core, and the suites of real tunnels (which mostly wait on
# the network) in up to four lab places beside them: the test preset's resource file says which.
CTEST_ARGS ?= --parallel $(shell echo $$(( $$(nproc) + 4 )))
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test run run-tunnel screenshots bench asan fuzz package package-check format clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET) $(CTEST_ARGS)

run: build
	scripts/run-dev $(BUILD_DIR)

# A real IPsec tunnel between two network namespaces (needs root).
run-tunnel: build
	scripts/tunnel-lab $(LAB) run $(BUILD_DIR)

screenshots: build
	KELVANE_SCREENSHOTS=1 scripts/run-dev $(BUILD_DIR)

bench: configure
	cmake --build --preset $(PRESET) --target kelvane_benchmarks
	scripts/run-bench $(BUILD_DIR)

asan:
	$(MAKE) test PRESET=asan

# The Debian package, from the build of PRESET: $(BUILD_DIR)/kelvane_<version>_<arch>.deb
package: build
	cd $(BUILD_DIR) && cpack
	@ls -1 $(BUILD_DIR)/kelvane_*.deb

# That package installed into a fresh Debian root, and its settings page photographed there (root).
package-check: package
	scripts/fresh-root-check $(BUILD_DIR)

# Every fuzz target for FUZZ_SECONDS each (two at a time), from its seeds in fuzz/corpus/.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
