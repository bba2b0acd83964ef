# The two commands of the README:
#   make run   installs what is missing, builds, and starts Tarnwick
#   make test  installs what is missing, builds, and runs every test twice:
#              the normal build (warnings are errors), then under
#              AddressSanitizer + UndefinedBehaviorSanitizer
# Also: make bench (benchmarks), make fuzz [FUZZ_SECONDS=600] (fuzz targets),
# make package (the Debian package build-package/tarnwick_*.deb).

JOBS ?= $(shell nproc)
CMAKE_QUIET = -Wno-dev --log-level=WARNING
FUZZ_SECONDS ?= 600

.PHONY: all deps build run test test-normal test-sanitize test-threads bench fuzz package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_QUIET)
	@cmake --build build -j$(JOBS)

run: build
	@scripts/run.sh build

test: test-normal test-sanitize test-threads

test-normal: build
	@scripts/run-tests.sh build

test-sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" $(CMAKE_QUIET)
	@cmake --build build-asan -j$(JOBS)
	@scripts/run-tests.sh build-asan

# The threads and publish/subscribe tests once more under ThreadSanitizer,
# with the list work that runs on several threads: the offline check, the
# parallel parts, reading a list on many threads and the list model's work
# that another thread takes over. Then the update checks, which run beside
# one another when one replaces another, and the window's list work on its
# worker thread: in a virtual X server, with the system libraries' own work
# left out (tests/support/tsan.supp).
THREAD_TESTS = FWThreadTest FWMutexTest FWPublishSubscribeTest ValidatorOfflineCheckTest \
  ValidatorParallelTest ValidatorListLayoutTest ValidatorListModelTest FWUpdateCheckTest \
  wxUpdateCheckTest ListWorkTest
test-threads: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
	  $(CMAKE_QUIET)
	@cmake --build build-tsan --target $(THREAD_TESTS) -j$(JOBS)
	@echo "== thread tests in build-tsan"
	@TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure \
	  -R '^(FWThread|FWMutex|FWPublishSubscribe|ValidatorOfflineCheck|ValidatorParallel|ValidatorListModel)(Test)?\.|ManyThreads'
	@TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/support/tsan.supp" \
	  scripts/with-xvfb.sh ctest --test-dir build-tsan --output-on-failure \
	  -R '^(FWVersion(ThroughProxy)?|UpdateCheckTest|ListWork)\.'

bench:
	@scripts/install-deps.sh --bench
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON \
	  -DTARNWICK_TESTS=OFF $(CMAKE_QUIET)
	@cmake --build build-bench -j$(JOBS)
	@scripts/run-bench.sh build-bench

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF $(CMAKE_QUIET)
	@cmake --build build-fuzz -j$(JOBS)
	@scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

# A Release build in its own folder, packaged by CPack, then shown and checked.
package: deps
	@cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF $(CMAKE_QUIET)
	@cmake --build build-package -j$(JOBS)
	@rm -f build-package/tarnwick_*.deb
	@cd build-package && cpack -G DEB
	@scripts/check-package.sh build-package

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-package
