# Quorel: the commands a developer and a user need. CMake does the building.
JOBS ?= $(shell nproc)
# End-to-end tests run real transfers over pseudo-terminal lines; they run a few at a time.
# A failure counts the first time: bench/reliability.sh (make bench) shows they need no retry.
E2E_JOBS ?= 4
PREFIX ?= /usr/local

.PHONY: all deps test demo bench install clean

all:
	cmake -S . -B build -DQUOREL_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

deps:
	scripts/install-deps.sh

# Every test (unit, scenario, end-to-end) under AddressSanitizer and UndefinedBehaviorSanitizer,
# then each fuzz target for FUZZ_SECONDS (default 20).
test: deps
	cmake -S . -B build-test -DQUOREL_SANITIZE=ON -DQUOREL_TESTS=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS) -LE e2e
	cd build-test && ctest --output-on-failure -j $(E2E_JOBS) -L e2e
	scripts/fuzz.sh

demo: deps all
	scripts/demo.sh

bench: deps
	scripts/bench.sh

install: all
	cmake --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench build-fuzz
