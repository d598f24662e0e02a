# SPDX-License-Identifier: MIT
# Quorel: the commands a developer and a user need. CMake does the building.
JOBS ?= $(shell nproc)
# End-to-end tests run real transfers over pseudo-terminal lines; they run a few at a time.
E2E_JOBS ?= 4
PREFIX ?= /usr/local

.PHONY: all deps test demo bench install uninstall deb dist clean

all:
	cmake -S . -B build -DQUOREL_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

# demo, test, bench and deb first install what a fresh Debian machine lacks for them
# (scripts/install-deps.sh SET); `make deps` installs every set. Steps run in order.

deps:
	scripts/install-deps.sh all

# First the program alone as released, where a compiler warning is an error; then every test
# (unit, scenario, end-to-end) under AddressSanitizer and UndefinedBehaviorSanitizer, each run
# once, then each fuzz target for FUZZ_SECONDS (default 20). One line per step and per failing
# test; the full logs go to build-test/make-test.log (TEST_LOG).
test:
	@JOBS=$(JOBS) E2E_JOBS=$(E2E_JOBS) scripts/test.sh

demo:
	scripts/install-deps.sh demo
	$(MAKE) --no-print-directory all
	scripts/demo.sh

bench:
	scripts/install-deps.sh bench
	scripts/bench.sh

install: all
	cmake --install build --prefix $(PREFIX)

# Removes every file the last `make install` put in place (CMake lists them in
# build/install_manifest.txt), then Quorel's own directories when they are left empty.
MANIFEST ?= build/install_manifest.txt
uninstall:
	@test -f $(MANIFEST) || { echo "uninstall: $(MANIFEST) is missing; nothing was installed from this tree" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do \
	    if [ -e "$$file" ] || [ -L "$$file" ]; then rm -f -- "$$file" && echo "removed $$file"; fi; \
	    dir=$${file%/*}; \
	    case $$dir in */quorel) rmdir -- "$$dir" 2>/dev/null && echo "removed $$dir/" || true ;; esac; \
	done < $(MANIFEST)

# The Debian package quorel_VERSION_ARCH.deb in build-deb/, checked with lintian.
deb:
	scripts/deb.sh

# The upstream tarball build-dist/quorel_VERSION.orig.tar.xz of the last commit, and the tree
# to build the source package in (dpkg-buildpackage -S there).
dist:
	scripts/dist.sh

clean:
	rm -rf build build-release build-test build-bench build-fuzz build-deb build-dist
