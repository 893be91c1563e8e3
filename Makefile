# Thin wrapper over the CMake presets.
.PHONY: all run test debug release asan package fuzz bench windows format clean

all: debug

debug:
	cmake --preset debug && cmake --build --preset debug

release:
	cmake --preset release && cmake --build --preset release

asan:
	cmake --preset asan && cmake --build --preset asan

# The Debian package build/package/tallyforge_<version>_<arch>.deb, from a release build.
package:
	scripts/install-deps
	cmake --preset package && cmake --build --preset package && cpack --preset package

# The Windows build (build/windows/Tallyforge-<version>-win64.zip); scripts/windows/setup first.
windows:
	scripts/windows/build

run:
	scripts/run

test:
	scripts/test

# Each fuzz target runs FUZZ_SECONDS (default 60): make fuzz FUZZ_SECONDS=600.
fuzz:
	scripts/fuzz $(or $(FUZZ_SECONDS),60)

bench: release
	scripts/bench

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 -i

clean:
	rm -rf build
