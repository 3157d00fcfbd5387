# Front door to the CMake build. `make demo` runs the toolchain on a bundled
# example; `make test` builds everything and runs every test.
PRESET ?= default
BUILD   = build/$(PRESET)

.PHONY: all build demo test sanitize clean

all: build

build:
	cmake --preset $(PRESET) > /dev/null
	cmake --build --preset $(PRESET)

demo: build
	$(BUILD)/simulator/zorvi examples/countdown.bin

test: build
	ctest --preset $(PRESET)

sanitize:
	$(MAKE) test PRESET=sanitize

clean:
	rm -rf build
