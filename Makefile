# The project's commands: make, make run, make test (see README.md).
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The sanitizer build stops at the first report, so a finding fails the suite.
SAN_ENV = ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1 \
          UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# What the suite needs beyond the build: the man page lint, the Debian package (dpkg-shlibdeps and
# file) and its check, the private CUPS scheduler and its tools for the printing tests, the two
# multiplexers the programs are tried in, and the locale sources a test builds a Latin-1 locale from.
TEST_PACKAGES = mandoc dpkg-dev file lintian cups-daemon cups-client tmux screen locales
# The libraries the suite, the benchmarks and the pictures are built on; the programs need neither.
TEST_LIBRARIES = libgtest-dev libvterm-dev
PACKAGE_PACKAGES = dpkg-dev file

.PHONY: all deps test-deps harness-deps configure configure-tests run test test-plain test-sanitize clean windows

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh scripts/deps.sh

test-deps:
	@sh scripts/deps.sh $(TEST_LIBRARIES) $(TEST_PACKAGES)

harness-deps:
	@sh scripts/deps.sh $(TEST_LIBRARIES)

# A first build is of the programs alone (BUILD_TESTING=OFF); whatever needs the tests' harness
# turns them on in the same build folder, and they stay on.
configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)

configure-tests:
	@grep -qx 'BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)

# make run ARGS='-P ./card.txt' hands the arguments to vorlanx.
ARGS ?=
run: all
	./$(BUILD)/vorlanx $(ARGS)

# The whole suite, once as built and once under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-plain test-sanitize

test-plain: test-deps windows
	@$(MAKE) --no-print-directory configure-tests
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: test-deps windows
	@test -f $(SAN_BUILD)/CMakeCache.txt || cmake -S . -B $(SAN_BUILD) -DSANITIZE=address,undefined -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)

# Both programs for 64-bit Windows, cross-built with MinGW-w64 into $(WIN_BUILD)/: vorlanx.exe,
# ties.exe and the release zip. The suite runs them under Wine (WINDOWS_PACKAGES holds both, and the
# monospaced font Wine's PostScript driver draws a page's card in).
WIN_BUILD ?= build-windows
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix mandoc wine wine64 fonts-dejavu-core

windows:
	@sh scripts/deps.sh $(WINDOWS_PACKAGES)
	@test -f $(WIN_BUILD)/CMakeCache.txt || cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Installing like any other program: PREFIX (default /usr/local) and DESTDIR as usual.
# `make uninstall` removes what the last install listed in install_manifest.txt.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: install uninstall package docs

# Stripped, as a package's programs are.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD)/install_manifest.txt -DPACKAGE=vorlanx -P cmake/uninstall.cmake

# The Debian package, under $(BUILD)/.
package: all
	@sh scripts/deps.sh $(PACKAGE_PACKAGES)
	cd $(BUILD) && cpack -G DEB

# The README's pictures, drawn from the programs' real screens.
docs: harness-deps
	@$(MAKE) --no-print-directory configure-tests all
	./$(BUILD)/screenshot chart $(BUILD)/vorlanx docs/trajectory-chart.svg
	./$(BUILD)/screenshot tie $(BUILD)/ties docs/tie-dialog.svg examples

# libFuzzer targets (clang), each run for FUZZ_SECONDS from its seeds in fuzz/corpus/; see fuzz/run.sh.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: fuzz

fuzz:
	@sh scripts/deps.sh clang libclang-rt-14-dev
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every benchmark of the project in one table (bench/): figure, value, goal and verdict.
.PHONY: bench

bench: test-deps
	@$(MAKE) --no-print-directory configure-tests all
	./$(BUILD)/src/bench/bench_driver
