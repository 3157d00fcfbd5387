# Front door to the CMake build. `make demo` assembles the bundled example
# and runs it; `make test` builds everything and runs every test.
PRESET ?= default
BUILD   = build/$(PRESET)

.PHONY: all build demo test sanitize install package bench clean

all: build

build:
	cmake --preset $(PRESET) > /dev/null
	cmake --build --preset $(PRESET)

# The assembler leaves debug.asm in its working directory, so the demo runs
# in the build directory, out of the source tree.
demo: build
	cd $(BUILD) && assembler/zorviEnsamblador $(CURDIR)/examples/countdown.asm -o countdown.bin
	cd $(BUILD) && simulator/zorvi countdown.bin

test: build
	ctest --preset $(PRESET)

sanitize:
	$(MAKE) test PRESET=sanitize

# The programs in $(PREFIX)/bin, the manual pages in $(PREFIX)/share/man/man1,
# the references and examples in $(PREFIX)/share/doc/zorvi.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A .tar.gz and a .deb in the build directory.
package: build
	cd $(BUILD) && cpack -G TGZ && cpack -G DEB

# Builds zorvi and the benchmark (a CMake project of its own, bench/) and
# runs it: instructions per second on each workload beside the cost of
# copying the same output with cat. BENCH_ZORVI=path measures another build;
# ROUNDS sets how many rounds the best is taken of.
BENCH_ZORVI ?= build/bench/simulator/zorvi
ROUNDS      ?= 5
bench:
	cmake -S bench -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build build/bench -j4
	build/bench/zorvi_bench $(BENCH_ZORVI) bench/workloads $(ROUNDS)

clean:
	rm -rf build
