# Two commands for a newcomer: `make run` and `make test`. Both set up what is
# missing (Debian packages, the pinned proxy core) before building.
BUILD ?= build
TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test package sanitize lint format bench fuzz screenshots

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	$(BUILD)/src/host/Ardo_VPN

test: build
	@bash scripts/test $(BUILD)

# A Debian package in $(BUILD) (README.md, "Install").
package: build
	@cd $(BUILD) && cpack -G DEB

# The whole suite under the address and undefined-behaviour sanitizers.
sanitize:
	@$(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_FLAGS="-DARDO_SANITIZE=ON"

bench: build
	@bash scripts/bench $(BUILD)

# Every page in each language, theme and width, as PNG files in $(BUILD)/screenshots.
screenshots: build
	@bash scripts/screenshots $(BUILD)

lint: configure
	@bash scripts/lint $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Every fuzz target with libFuzzer for FUZZ_SECONDS each (clang build in build-fuzz).
FUZZ_SECONDS ?= 600
fuzz: setup
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARDO_FUZZ=ON -DARDO_SANITIZE=ON -DARDO_BUILD_TESTS=OFF -DARDO_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-fuzz
	@bash scripts/fuzz build-fuzz $(FUZZ_SECONDS)
