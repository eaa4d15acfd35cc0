# The two ways in: `make run` builds and starts the simulator here, `make test` installs what
# the tests need and runs them all. `make bench` measures the idle cost of the release build.
RUN_PACKAGES  := cmake ninja-build g++
TEST_PACKAGES := cmake ninja-build g++ clang libgtest-dev libvterm-dev pkg-config faketime libfaketime
JOBS ?= $(shell nproc)

.PHONY: run test build bench clean

run:
	@scripts/ensure-packages $(RUN_PACKAGES)
	cmake --preset release
	cmake --build --preset release
	./build/release/coffee-sim

build:
	@scripts/ensure-packages $(RUN_PACKAGES)
	cmake --preset release
	cmake --build --preset release

test:
	@scripts/ensure-packages $(TEST_PACKAGES)
	cmake --preset test
	cmake --build --preset test
	cmake --preset clang
	cmake --build --preset clang
	ctest --preset clang-unit -j $(JOBS)
	ctest --preset test -j $(JOBS)

bench: build
	./build/release/coffee-bench ./build/release/coffee-sim

clean:
	rm -rf build
