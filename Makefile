# Thin front over CMake: `make run` converts the example setup, `make test` runs every test.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What a fresh machine lacks is installed first (as root), or named.
deps:
	@bash .ci/deps.sh

.PHONY: all deps build build-sanitize run test install fuzz review-picture clean

all: build

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

build-sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j $(JOBS)

run: build
	cd examples && ../build/korvanel

test: build build-sanitize
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# Puts bin/korvanel and share/man/man1/korvanel.1 under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install build --prefix "$(PREFIX)"

# Fuzzes the whole engine and the dialogue for FUZZ_SECONDS (default 600,
# split between the two) with FUZZ_JOBS
# workers (default 1; e.g. make fuzz FUZZ_SECONDS=3600 FUZZ_JOBS=14).
fuzz:
	tests/fuzz/run.sh $(FUZZ_SECONDS)

# The picture of a setup's review page in doc/, from the pages of a check
# over the golden setups, as headless Chromium shows them.
review-picture: build
	tests/check_review_pages.sh build/korvanel . doc/review-page.png

clean:
	rm -rf build build-sanitize build-fuzz
