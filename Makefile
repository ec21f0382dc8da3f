# The README's commands.  Each one installs what is missing first.
TEST_BUILD := build/test
RELEASE_BUILD := build/release
JOBS ?= $(shell nproc)

TEST_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON
RELEASE_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKORVEL_BENCH=ON

.PHONY: deps test demo build-test build-release package package-check bench clean

deps:
	./scripts/install-deps

build-test: deps
	cmake -S . -B $(TEST_BUILD) $(TEST_CONFIG)
	cmake --build $(TEST_BUILD) -j $(JOBS)

# The package check runs first so that ctest's summary closes the output.
test: build-test package-check
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

build-release: deps
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_CONFIG)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

demo: build-release
	@if [ -x scripts/run-demo ]; then \
		KORVEL_USB_BACKEND=$${KORVEL_USB_BACKEND:-simulator} ./scripts/run-demo $(RELEASE_BUILD); \
	else echo "The main window is not built yet: only the device core and its tests exist."; fi

package: build-release
	cd $(RELEASE_BUILD) && cpack -G DEB
	@ls $(RELEASE_BUILD)/korvel-usb-updater_*.deb

package-check: package
	cmake --build $(RELEASE_BUILD) --target korvel-close-when-shown
	./packaging/check-package $(RELEASE_BUILD)

bench: build-release
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/startup_bench \
		$(RELEASE_BUILD)/bench/startup_floor $(RELEASE_BUILD)/bench/startup_harness 15
	$(RELEASE_BUILD)/bench/scan_bench --benchmark_repetitions=5 \
		--benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
	$(RELEASE_BUILD)/bench/transfer_count

clean:
	rm -rf build
