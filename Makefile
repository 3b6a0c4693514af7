# The two commands a newcomer needs:
#   make run    installs what is missing, builds the standalone program and starts it
#   make test   installs what is missing, builds everything and runs every test
# One compile job per core, but no more than memory allows (about 2 GiB per JUCE compile).
JOBS      ?= $(shell n=$$(nproc); m=$$(awk '/MemAvailable/ {print int($$2/2097152)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)
BUILD     ?= build
export CCACHE_SLOPPINESS = time_macros
export CCACHE_BASEDIR    = $(CURDIR)
CMAKE_GEN  = -G Ninja

.PHONY: run test setup release debug-sanitize thread-sanitize bench clean

setup:
	@bash scripts/setup.sh

release: setup
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DPALLVENOR_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

debug-sanitize: setup
	cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	      -DPALLVENOR_SANITIZE=address,undefined -DPALLVENOR_APPS=OFF -DPALLVENOR_BENCH=OFF
	cmake --build $(BUILD)/asan -j $(JOBS)

thread-sanitize: setup
	cmake -S . -B $(BUILD)/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	      -DPALLVENOR_SANITIZE=thread -DPALLVENOR_APPS=OFF -DPALLVENOR_BENCH=OFF
	cmake --build $(BUILD)/tsan -j $(JOBS)

run: release
	@bash scripts/run-standalone.sh $(BUILD)/release

test: debug-sanitize thread-sanitize release
	@bash scripts/run-tests.sh $(BUILD)

bench: release
	@for b in $(BUILD)/release/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
