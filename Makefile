# The two ways in: `make run` builds and starts the simulator here, `make test` installs what
# the tests need and runs them all. `make install` installs the release build under PREFIX
# (within DESTDIR, for a staged install), `make package` builds the Debian package, `make lint`
# runs clang-tidy and cppcheck over src/ and checks the layout of src/ and tests/ and the
# layers' arrows at every include of src/, `make screenshot` redraws docs/screen.svg, `make demo`
# records a whole session as docs/demo.svg (animated) and docs/demo.cast (asciicast), `make
# bench` measures the cost of the release build beside a minimal reference loop and the twin of
# its waiting tick, writes docs/cost.md and quotes its summary in the README, `make fuzz` runs
# the fuzz targets, `make soak` the crash and start-up tests at length, `make mutants` the tests
# against one-line changes to src/ and lists the changes that no test caught.
RUN_PACKAGES     := cmake ninja-build g++ python3
TEST_PACKAGES    := cmake ninja-build g++ clang libgtest-dev libvterm-dev pkg-config faketime libfaketime \
                    dpkg-dev binutils lintian devscripts groff-base libxml2-utils python3
PACKAGE_PACKAGES := cmake ninja-build g++ dpkg-dev binutils python3
FUZZ_PACKAGES    := cmake ninja-build clang libclang-rt-dev python3
BENCH_PACKAGES   := strace valgrind
LINT_PACKAGES    := cmake ninja-build g++ clang-tidy cppcheck clang-format python3
JOBS ?= $(shell nproc)
# The test preset's tests spend most of their time waiting on a fake clock or a terminal, so
# twice as many run at once as there are processors.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 2 )))
FUZZ_SECONDS ?= 60
SOAK_KILLS ?= 2000
SOAK_TRIPLES ?= 200000
SOAK_SCENARIOS ?= 1000000
MUTANTS ?= 200
MUTANT_SEED ?=
MUTANT_JOBS ?= $(shell n=$$(nproc); echo $$(( n > 1 ? n / 2 : 1 )))
SOURCES := $(sort $(wildcard src/*.cpp src/*/*.cpp))
FORMATTED := $(sort $(shell find src tests -name '*.cpp' -o -name '*.h'))

.PHONY: run test build install bench clean package lint screenshot demo fuzz soak mutants

run: build
	./build/release/coffee-sim

# The simulator and its manual page only: the bench's programs build for `make bench`.
build:
	@scripts/ensure-packages $(RUN_PACKAGES)
	cmake --preset release
	cmake --build --preset release --target coffee-sim compressed_docs

# The builds print their warnings and errors only, the test runs a page each: the failures and
# the summary (scripts/quiet-ctest keeps the whole output in the build tree).
QUIET_CONFIGURE := --log-level=WARNING
QUIET_BUILD := -- --quiet
test:
	@scripts/ensure-packages $(TEST_PACKAGES)
	cmake --preset test $(QUIET_CONFIGURE)
	cmake --build --preset test $(QUIET_BUILD)
	cmake --preset clang $(QUIET_CONFIGURE)
	cmake --build --preset clang $(QUIET_BUILD)
	scripts/quiet-ctest build/clang/ctest.log --preset clang-unit -j $(JOBS)
	scripts/quiet-ctest build/test/ctest.log --preset test -j $(TEST_JOBS)

# What the package installs (the program, its manual page, the copyright file and changelog),
# under PREFIX (/usr/local when not given) and within DESTDIR when given, as a staged install
# for a packager: `make install DESTDIR=/tmp/stage PREFIX=/usr`.
PREFIX ?= /usr/local
RELEASE_DIR ?= build/release
install: build
	DESTDIR='$(DESTDIR)' cmake --install '$(RELEASE_DIR)' --prefix '$(PREFIX)'

# The .deb lands in build/release; install it with `sudo apt install ./build/release/coffee-sim_*.deb`.
package:
	@scripts/ensure-packages $(PACKAGE_PACKAGES)
	cmake --preset release
	cmake --build --preset release --target package

# Every finding fails: clang-tidy's checks are in .clang-tidy, cppcheck's suppressions are
# inline in the code, each with its reason. Both read the release build's compile_commands.json.
# The layout of src/ and tests/ must be what .clang-format gives; `clang-format -i` mends it.
# Every include of src/ must follow an arrow of the layers, the coffee_layer lines of
# CMakeLists.txt (scripts/check_layers.py).
lint:
	@scripts/ensure-packages $(LINT_PACKAGES)
	cmake --preset release
	mkdir -p build/cppcheck
	@status=0; \
	echo "clang-tidy over src/"; \
	printf '%s\n' $(SOURCES) | xargs -P $(JOBS) -n 2 clang-tidy -p build/release --quiet || status=1; \
	echo "cppcheck over src/"; \
	cppcheck --project=build/release/compile_commands.json --file-filter='src/*' \
	  --std=c++20 --enable=warning,style,performance,portability --inline-suppr \
	  --suppress=missingIncludeSystem --cppcheck-build-dir=build/cppcheck \
	  --error-exitcode=1 --quiet \
	  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' || status=1; \
	echo "clang-format over src/ and tests/"; \
	clang-format --dry-run -Werror $(FORMATTED) || status=1; \
	echo "the layers' arrows over the includes of src/"; \
	python3 scripts/check_layers.py || status=1; \
	exit $$status

# The middle of a hot extraction, under a fake clock, drawn from what the bench reads.
screenshot:
	@scripts/ensure-packages $(TEST_PACKAGES)
	cmake --preset test
	cmake --build --preset test --target coffee-screenshot
	./build/test/tests/coffee-screenshot docs/screen.svg

# A hot cup, a refused request, a water top-up and a reservation that fires, recorded from the
# bench under a fake clock and timed by the machine's seconds; DEMO_SPEED is the fake clock's
# seconds per real second while it records.
DEMO_SPEED ?= 4
demo:
	@scripts/ensure-packages $(TEST_PACKAGES)
	cmake --preset test
	cmake --build --preset test --target coffee-demo
	./build/test/tests/coffee-demo docs/demo.svg docs/demo.cast $(DEMO_SPEED)

# Every fuzz target of tests/fuzz, built with clang's libFuzzer and the sanitizers, runs for
# FUZZ_SECONDS; a finding fails and leaves its input in build/fuzz/fuzz-artifacts.
fuzz:
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run_fuzz.sh build/fuzz $(FUZZ_SECONDS)

# The crash test with SOAK_KILLS kills across its run kinds, the start-up property test over
# SOAK_TRIPLES sets of files and the crash property over SOAK_SCENARIOS generated scenarios, from
# the test build; prints the figures, fails on any miss.
# SOAK_SEED replays a seed that a soak printed. Not part of CI: it takes about twenty minutes on
# 16 processors.
soak:
	@scripts/ensure-packages $(TEST_PACKAGES)
	cmake --preset test
	cmake --build --preset test
	tests/soak/run_soak.sh build/test $(SOAK_KILLS) $(SOAK_TRIPLES) $(SOAK_SCENARIOS)

# MUTANTS one-line changes to src/ that build, drawn with MUTANT_SEED (random and printed when
# not given), each built with the clang preset and run against the unit and e2e tests in one of
# MUTANT_JOBS copies of the tree under /tmp/coffee-mutants. Prints every verdict and, at the end,
# the changes that no test caught by file, the files with the most first; for reading, not a
# gate: not part of `make test` or CI.
mutants:
	@scripts/ensure-packages python3 $(TEST_PACKAGES)
	python3 scripts/mutants.py --count $(MUTANTS) --jobs $(MUTANT_JOBS) $(MUTANT_SEED:%=--seed %)

# The whole page docs/cost.md is the bench's output: written there when the bench has run to
# its end, and its summary paragraph copied into the README (scripts/quote-cost). It takes
# about nine minutes: the counted runs under strace and callgrind, then 300 s idle and a busy
# minute on the real clock. COFFEE_BENCH_SECONDS shortens the idle window for a quick look,
# COFFEE_BENCH_PAIRED_SECONDS sets its paired windows (20 s), COFFEE_BENCH_COPIES the copies
# of each program (3) and COFFEE_BENCH_STARTS the timed starts (15).
bench: build
	@scripts/ensure-packages $(BENCH_PACKAGES)
	cmake --build --preset release --target coffee-bench
	./build/release/coffee-bench ./build/release/coffee-sim ./build/release/coffee-reference-loop \
	  ./build/release/coffee-twin-loop > build/release/cost.md
	cp build/release/cost.md docs/cost.md
	scripts/quote-cost docs/cost.md README.md
	cat docs/cost.md

clean:
	rm -rf build
