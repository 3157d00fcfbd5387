# Front door to the CMake build. `make demo` builds the programs and
# runs the bundled example; `make test` builds everything and runs every
# test. Both first install what they need and lack (scripts/install-deps.sh).
PRESET ?= default
BUILD   = build/$(PRESET)

# The nested makes of the CMake build (and of the web build) would print an
# "Entering directory" line for every folder; the progress lines say enough.
MAKEFLAGS += --no-print-directory

# Where a build leaves the programs, and how to call them by name (from the
# folder of this Makefile, where make runs).
where = @echo 'Programs in $(1)/bin: export PATH="$$PWD/$(1)/bin:$$PATH"'

.PHONY: all build deps demo test sanitize programs install package static bench bench-corrector bench-diagnostics web web-test web-bench vscode-grammar vscode vscode-test clean

all: build

build:
	cmake --preset $(PRESET) > /dev/null
	cmake --build --preset $(PRESET)

# As root on Debian or Ubuntu, installs the missing packages; otherwise
# prints the command that does.
deps:
	scripts/install-deps.sh

# Only the programs, in a build directory of their own without the tests.
# The assembler leaves debug.asm in its working directory, so the demo runs
# in the build directory, out of the source tree. Its last lines say what
# the run wrote to port 0 (from its final state) and where the programs are.
demo:
	scripts/install-deps.sh build
	cmake --preset demo > /dev/null
	cmake --build --preset demo
	cd build/demo && bin/zorviEnsamblador $(CURDIR)/examples/countdown.asm -o countdown.bin
	cd build/demo && bin/zorvi countdown.bin --state countdown.json
	@values=$$(grep -o '"port":0,"step":[0-9]*,"value":[0-9]*' build/demo/countdown.json | sed 's/.*://' | paste -sd, - | sed 's/,/, /g'); \
	  echo "Port 0 showed: $${values:-nothing} (the OUT R0,(0) of examples/countdown.asm)"
	$(call where,build/demo)

test: deps
	$(MAKE) build
	ctest --preset $(PRESET)
	$(call where,$(BUILD))

sanitize:
	$(MAKE) test PRESET=sanitize

# The programs in $(PREFIX)/bin, the manual pages in $(PREFIX)/share/man/man1,
# the references and examples in $(PREFIX)/share/doc/zorvi. Built as
# `make demo` builds them, without the tests, so GoogleTest is not needed.
PREFIX ?= /usr/local
programs:
	scripts/install-deps.sh build
	cmake --preset demo > /dev/null
	cmake --build --preset demo
install: programs
	cmake --install build/demo --prefix $(PREFIX)

# A .tar.gz and a .deb (programs stripped) in build/demo/.
package: programs
	cd build/demo && cpack -G TGZ && cpack -G DEB

# The five programs statically linked (they run whatever the C library of
# the machine, as on an autograder's image), in
# build/static/zorvi-static-x86_64.tar.gz under a folder zorvi-static/.
STATIC_PROGRAMS = simulator/zorvi assembler/zorviEnsamblador disassembler/tralvo \
                  corrector/zorviCorrector debugger/zorviDepurador
static:
	scripts/install-deps.sh build
	cmake --preset static > /dev/null
	cmake --build --preset static
	rm -rf build/static/zorvi-static
	mkdir -p build/static/zorvi-static
	cd build/static && cp $(STATIC_PROGRAMS) zorvi-static/
	cd build/static && tar -czf zorvi-static-$$(uname -m).tar.gz zorvi-static
	@echo "build/static/zorvi-static-$$(uname -m).tar.gz"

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

# zorviCorrector grading 200 submissions of examples/exercises/sum_table on
# 10 cases, with -j 1 and -j 4, beside the grading core in process; then
# 2,000 submissions on 20 cases and 200 on 20 generated cases, with -j 8.
bench-corrector:
	cmake -S bench -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build build/bench -j4 --target zorviCorrector corrector_bench
	build/bench/corrector_bench build/bench/corrector/zorviCorrector examples/exercises/sum_table $(ROUNDS)

# The assembler's diagnostics: a 1 MiB source with an error on every line
# (target: well under a second) and a 1 MB line (target: under 64 MB peak).
bench-diagnostics:
	cmake -S bench -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build build/bench -j4 --target zorviEnsamblador diagnostics_bench
	build/bench/diagnostics_bench build/bench/assembler/zorviEnsamblador $(ROUNDS)

# The web page in build/web/ (index.html opens from disk or any static
# server), from the cores built to WebAssembly with Debian's emscripten,
# whose optimiser needs Debian's node modules (acorn) on NODE_PATH.
WEB_NODE_PATH ?= /usr/share/nodejs
web: web/node_modules/.package-lock.json
	scripts/install-deps.sh web
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S web -B build/web-cmake -DCMAKE_BUILD_TYPE=Release \
	  -DZORVI_WEB_OUT=$(CURDIR)/build/web > /dev/null
	NODE_PATH=$(WEB_NODE_PATH) cmake --build build/web-cmake -j4

# The page's tests in headless Chromium, against the native programs.
web/node_modules/.package-lock.json: web/package-lock.json
	scripts/install-deps.sh web
	cd web && npm ci --no-audit --no-fund
# The frame-time tests run alone, after the others, so that no other test
# competes with them for the processor.
WEB_TIMED_TESTS = web/test/responsive.test.js
web-test: web build web/node_modules/.package-lock.json
	ZORVI_NATIVE_BUILD=$(CURDIR)/$(BUILD) node --test $(filter-out $(WEB_TIMED_TESTS),$(wildcard web/test/*.test.js))
	ZORVI_NATIVE_BUILD=$(CURDIR)/$(BUILD) node --test $(WEB_TIMED_TESTS)

# Machine speed in headless Chromium beside the native simulator's.
web-bench: web build web/node_modules/.package-lock.json
	ZORVI_NATIVE_BUILD=$(CURDIR)/$(BUILD) node web/bench/speed.js

# The VS Code extension (editors/vscode): its grammar generated from the
# instruction table, packed to $(BUILD)/zorvi.vsix; vscode-test runs the
# grammar's tests on the fixtures first, and holds the grammar to zorviLSP.
VSCODE = editors/vscode
vscode-grammar: build
	mkdir -p $(VSCODE)/syntaxes
	$(BUILD)/lsp/zorvi_textmate_grammar $(VSCODE)/syntaxes/zorvi.tmLanguage.json
	cd $(VSCODE) && npm ci --no-audit --no-fund
VSIX_PACK = cd $(VSCODE) && npx vsce package --skip-license --allow-missing-repository --out $(CURDIR)/$(BUILD)/zorvi.vsix
vscode: vscode-grammar
	$(VSIX_PACK)
vscode-test: vscode-grammar
	cd $(VSCODE) && ZORVI_NATIVE_BUILD=$(CURDIR)/$(BUILD) node --test test/*.test.js
	$(VSIX_PACK)

clean:
	rm -rf build
