# The two commands of the README are `make run` and `make test`; the rest are helpers.
.PHONY: all deps build run test check fuzz bench release format clean

all: build

deps:
	@scripts/setup-deps

build: deps
	@scripts/build

run: build
	@scripts/run

test: deps
	@scripts/test

check: deps
	@scripts/check

fuzz: deps
	@scripts/fuzz

bench: build
	@tests/bench/bench

release: deps
	@scripts/release

format:
	@scripts/format

clean:
	rm -rf build dist
