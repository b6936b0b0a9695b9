# make run   installs what is missing, builds and starts the game
# make test  installs what is missing, builds with ASan+UBSan and runs every test
# make bench builds and runs the benchmarks; make fuzz runs the roster-file and settings fuzzers
# make package builds the Debian package and checks it with lintian, and the source package

PACKAGES := cmake make g++ pkg-config qt6-base-dev libsdl2-dev libgl-dev libxcb1-dev \
            libxcb-xinput-dev libpng-dev zlib1g-dev fonts-ipafont-gothic libgtest-dev libgmock-dev \
            libbenchmark-dev clang-format
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The end-to-end tests play the real program on a virtual X server under five window managers
# (kwin with the style that gives its windows title bars there), listen to it through an audio
# server of their own, and validate its installed menu entry and software centres' listing.
TEST_PACKAGES := xvfb openbox metacity icewm kwin-x11 kwin-style-breeze fluxbox xdotool x11-utils \
                 pulseaudio pulseaudio-utils libpulse-dev appstream desktop-file-utils
BENCH_PACKAGES := xvfb xauth
# CPack computes the dependencies with dpkg-shlibdeps and finds the binaries with file.
PACKAGE_PACKAGES := dpkg-dev file lintian
JOBS ?= $(shell nproc)

# What a goal needs beyond PACKAGES. deps-GOAL installs what of it is missing (tools/deps.sh tells
# a user who cannot install what to install); packages-GOAL lists it, for tools/with_make.sh.
NEEDS.test = $(TEST_PACKAGES)
NEEDS.bench = $(BENCH_PACKAGES)
NEEDS.fuzz = $(FUZZ_PACKAGES)
NEEDS.fuzz-build = $(FUZZ_PACKAGES)
NEEDS.package = $(PACKAGE_PACKAGES)

.PHONY: run test bench fuzz fuzz-build build package clean assets

deps-%:
	@tools/deps.sh $(PACKAGES) $(NEEDS.$*)
packages-%:
	@echo $(PACKAGES) $(NEEDS.$*)

build: deps-build
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRS_TESTS=OFF
	cmake --build build -j $(JOBS)

run: build
	./build/app/bin/RuvakiSendoru

test: deps-test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DRS_SANITIZE=ON -DRS_TESTS=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The start-up benchmark launches the program and a bare Qt window in turns on a virtual display.
bench: deps-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRS_TESTS=OFF -DRS_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/app/bin/rs_bench
	xvfb-run -a -s "-screen 0 1280x1024x24" ./build-bench/app/bin/startup_bench \
	  ./build-bench/app/bin/RuvakiSendoru ./build-bench/app/bin/bare_window

# Optimised with the sanitizers on; each fuzzer runs a fixed number of inputs and reports its
# speed (stat::average_exec_per_sec) at the end. An input that fails is kept in build-fuzz/.
FUZZ_ROSTER_RUNS ?= 1000000
FUZZ_SETTINGS_RUNS ?= 200000
# CI builds them (fuzz-build) and runs each briefly, so that a change that breaks them shows at once.
fuzz-build: deps-fuzz
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRS_SANITIZE=ON -DRS_TESTS=OFF -DRS_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target roster_file_fuzzer settings_fuzzer
fuzz: fuzz-build
	./build-fuzz/app/bin/roster_file_fuzzer -runs=$(FUZZ_ROSTER_RUNS) -max_len=1024 \
	  -print_final_stats=1 -artifact_prefix=build-fuzz/
	./build-fuzz/app/bin/settings_fuzzer -runs=$(FUZZ_SETTINGS_RUNS) -max_len=256 \
	  -print_final_stats=1 -artifact_prefix=build-fuzz/

# Draws the pictures and synthesises the sounds into resources/ again.
assets: deps-assets
	cmake -S . -B build-assets -DRS_ASSETS=ON -DRS_TESTS=OFF
	cmake --build build-assets -j $(JOBS) --target gen_assets
	QT_QPA_PLATFORM=offscreen ./build-assets/app/bin/gen_assets resources

# The Debian package from a Release build for /usr, the program in /usr/games, built with Debian's
# hardening flags; it lands in build-package/, and lintian's errors fail it. It is made twice, with
# the resources touched in between and under another umask, and both must be the same byte for
# byte: no build time, no file's modification time and no umask may reach it. Its times are the
# changelog's last entry's, as in Debian's own builds, unless SOURCE_DATE_EPOCH gives others.
# The source package is made beside it and must hold exactly the source tree's files.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
PACKAGE_UNDER_UMASK = umask $(1) && cmake --build build-package -j $(JOBS) && cd build-package && \
  cpack -G DEB
package: export SOURCE_DATE_EPOCH ?= $(shell dpkg-parsechangelog -l packaging/changelog -STimestamp)
package: deps-package
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_INSTALL_BINDIR=games -DRS_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	$(call PACKAGE_UNDER_UMASK,0022)
	rm -rf build-package/first && mkdir build-package/first
	mv build-package/ruvakisendoru_*.deb build-package/first/
	find resources -type f -exec touch {} +
	$(call PACKAGE_UNDER_UMASK,0002)
	cd build-package && for deb in first/*.deb; do cmp "$$deb" "$${deb#first/}" || { echo \
	  "the package differs from the one built under umask 0022 before the resources were touched"; \
	  exit 1; }; done
	lintian --allow-root --fail-on error build-package/ruvakisendoru_*.deb
	cd build-package && cpack --config CPackSourceConfig.cmake
	tools/check_source_package.sh build-package/ruvakisendoru-*.tar.gz

clean:
	rm -rf build build-test build-bench build-fuzz build-assets build-package
