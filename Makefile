# Front door to the CMake build. `make demo` assembles the bundled example
# and runs it; `make test` builds everything and runs every test.
PRESET ?= default
BUILD   = build/$(PRESET)

.PHONY: all build demo test sanitize clean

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

clean:
	rm -rf build
