# The two commands of the README are `make run` and `make test`; the rest are helpers.
.PHONY: all deps build run test fuzz bench format clean

all: build

deps:
	@scripts/setup-deps

build: deps
	@scripts/build

run: build
	@scripts/run

test: deps
	@scripts/test

fuzz: deps
	@scripts/fuzz

bench: build
	@scripts/bench

format:
	@scripts/format

clean:
	rm -rf build dist
