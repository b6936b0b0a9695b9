# make run   installs what is missing, builds and starts the game
# make test  installs what is missing, builds with ASan+UBSan and runs every test
# make bench builds and runs the benchmarks; make fuzz runs the roster-file and settings fuzzers

PACKAGES := cmake make g++ pkg-config qt6-base-dev libsdl2-dev libgl-dev libxcb1-dev zlib1g-dev \
            fonts-ipafont-gothic libgtest-dev libgmock-dev libbenchmark-dev clang-format
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The end-to-end tests play the real program on a virtual X server under five window managers
# (kwin with the style that gives its windows title bars there), and listen to it through an audio
# server of their own.
TEST_PACKAGES := xvfb openbox metacity icewm kwin-x11 kwin-style-breeze fluxbox xdotool x11-utils \
                 pulseaudio pulseaudio-utils
BENCH_PACKAGES := xvfb
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test bench fuzz build deps clean assets

deps:
	@missing=""; for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ -n "$(SUDO)" ] && ! command -v sudo >/dev/null 2>&1; then \
	    echo "Packages missing:$$missing. Install them as root with" \
	      "\"apt-get install --no-install-recommends$$missing\", or install sudo, then run this again." >&2; \
	    exit 1; \
	  fi; \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive \
	    apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRS_TESTS=OFF
	cmake --build build -j $(JOBS)

run: build
	./build/app/bin/RuvakiSendoru

test:
	$(MAKE) deps EXTRA_PACKAGES="$(TEST_PACKAGES)"
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DRS_SANITIZE=ON -DRS_TESTS=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The start-up benchmark launches the program and a bare Qt window in turns on a virtual display.
bench:
	$(MAKE) deps EXTRA_PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRS_TESTS=OFF -DRS_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/app/bin/rs_bench
	xvfb-run -a -s "-screen 0 1280x1024x24" ./build-bench/app/bin/startup_bench \
	  ./build-bench/app/bin/RuvakiSendoru ./build-bench/app/bin/bare_window

# Optimised with the sanitizers on; each fuzzer runs a fixed number of inputs and reports its
# speed (stat::average_exec_per_sec) at the end. An input that fails is kept in build-fuzz/.
FUZZ_ROSTER_RUNS ?= 1000000
FUZZ_SETTINGS_RUNS ?= 200000
fuzz:
	$(MAKE) deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRS_SANITIZE=ON -DRS_TESTS=OFF -DRS_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target roster_file_fuzzer settings_fuzzer
	./build-fuzz/app/bin/roster_file_fuzzer -runs=$(FUZZ_ROSTER_RUNS) -max_len=1024 \
	  -print_final_stats=1 -artifact_prefix=build-fuzz/
	./build-fuzz/app/bin/settings_fuzzer -runs=$(FUZZ_SETTINGS_RUNS) -max_len=256 \
	  -print_final_stats=1 -artifact_prefix=build-fuzz/

# Draws the pictures and synthesises the sounds into resources/ again.
assets: deps
	cmake -S . -B build-assets -DRS_ASSETS=ON -DRS_TESTS=OFF
	cmake --build build-assets -j $(JOBS) --target gen_assets
	QT_QPA_PLATFORM=offscreen ./build-assets/app/bin/gen_assets resources

clean:
	rm -rf build build-test build-bench build-fuzz build-assets
