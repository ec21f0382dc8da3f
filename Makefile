# The README's commands.  Each one installs what is missing first: make demo
# only what the Linux program needs (install-deps --demo), every other
# target everything.
TEST_BUILD := build/test
RELEASE_BUILD := build/release
TSAN_BUILD := build/tsan
JOBS ?= $(shell nproc)

TEST_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON
TSAN_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_TSAN=ON
# The benchmarks (make bench) are turned on in the release tree by their
# own target: they need a library the program does not.
RELEASE_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

.PHONY: deps deps-demo screenshots test tsan windows-test windows-package demo build-test build-release package package-check bench clean

deps-demo:
	./scripts/install-deps --demo

# After the demo's packages, so that the two never run apt at once.
deps: deps-demo
	./scripts/install-deps

build-test: deps
	cmake -S . -B $(TEST_BUILD) $(TEST_CONFIG)
	cmake --build $(TEST_BUILD) -j $(JOBS)

# The package check runs first so that the Linux tests' summary follows it,
# then the thread tests under ThreadSanitizer; the Windows build and its
# tests under Wine come last.
# The release tree it checks builds the benchmarks too, and each one's short
# run (a few seconds) follows the package check, so that a benchmark that no
# longer builds, starts or finishes fails here.
test: RELEASE_OPTIONS = -DKORVEL_BENCH=ON
test: build-test package-check
	ctest --test-dir $(RELEASE_BUILD)/bench -L bench --no-tests=error --output-on-failure -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) tsan
	$(MAKE) windows-test

# The test programs whose code runs on more than one thread (marked with
# korvel_thread_test in tests/), built with ThreadSanitizer in a tree of their
# own and run there; the first race report stops the program and fails it.
# tests/tsan.supp says what is left unchecked in Debian's Qt, and why.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(TSAN_CONFIG)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target thread_tests
	QT_QPA_PLATFORM=offscreen \
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --test-dir $(TSAN_BUILD) -L threads --no-tests=error --output-on-failure -j $(JOBS)

# The Windows build with mingw-w64, its tests run under Wine: 64-bit with
# the windows, the program and its packages (build/windows-gui, against the
# Windows Qt that scripts/build-windows-qt builds once and caches), and the
# Qt-free parts for 32-bit (build/windows-i686).
windows-test: deps
	JOBS=$(JOBS) ./scripts/windows-test

# The Windows program's portable zip and installer, in
# build/windows-gui/windows-package.  Apart from `package`, so that the
# Debian package never waits for the Windows Qt.
windows-package: deps
	JOBS=$(JOBS) ./scripts/windows-test --build-only gui
	@ls build/windows-gui/windows-package/*.zip build/windows-gui/windows-package/*-setup.exe

# The release build is what the package ships, so it takes Debian's hardened
# build flags (stack protector, fortified libc calls, read-only relocations
# bound at start).
HARDENED = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

build-release: deps-demo
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_CONFIG) $(RELEASE_OPTIONS) \
		-DCMAKE_C_FLAGS="$$($(HARDENED) CPPFLAGS) $$($(HARDENED) CFLAGS)" \
		-DCMAKE_CXX_FLAGS="$$($(HARDENED) CPPFLAGS) $$($(HARDENED) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(HARDENED) LDFLAGS)" \
		-DCMAKE_SHARED_LINKER_FLAGS="$$($(HARDENED) LDFLAGS)" \
		-DCMAKE_MODULE_LINKER_FLAGS="$$($(HARDENED) LDFLAGS)"
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

demo: build-release
	@if [ -x scripts/run-demo ]; then \
		KORVEL_USB_BACKEND=$${KORVEL_USB_BACKEND:-simulator} ./scripts/run-demo $(RELEASE_BUILD); \
	else echo "The main window is not built yet: only the device core and its tests exist."; fi

# The pictures in docs/, taken by the window-shot program off screen on the
# simulated bus, so that they always show the program as it is: the window
# on start, station mode with its journal, a device in every state, and a
# batch's progress.  The modes wait for the program's own quiet time and
# port cycles, so they take a few seconds each.
SHOT = QT_QPA_PLATFORM=offscreen KORVEL_USB_BACKEND=simulator $(RELEASE_BUILD)/korvel-window-shot

screenshots: build-release
	$(SHOT) docs/screenshot.png
	$(SHOT) --station docs/screenshot-station.png
	$(SHOT) --states docs/screenshot-states.png
	$(SHOT) --batch docs/screenshot-batch.png

package: deps build-release
	cd $(RELEASE_BUILD) && cpack -G DEB
	@ls $(RELEASE_BUILD)/korvel-usb-updater_*.deb

package-check: package
	cmake --build $(RELEASE_BUILD) --target korvel-close-when-shown
	./packaging/check-package $(RELEASE_BUILD)

bench: deps
	$(MAKE) build-release RELEASE_OPTIONS=-DKORVEL_BENCH=ON
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/startup_bench $(RELEASE_BUILD)/bench/startup_floor \
		$(RELEASE_BUILD)/bench/startup_widgets_floor $(RELEASE_BUILD)/bench/startup_harness 61
	$(RELEASE_BUILD)/bench/scan_bench --benchmark_repetitions=5 \
		--benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
	$(RELEASE_BUILD)/bench/transfer_count
	$(RELEASE_BUILD)/bench/busy_scan_bench 21
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/batch_bench 21
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/hotplug_bench 5
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/return_bench 9
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/station_bench 9
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/stall_bench 9
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/return_pace_bench 9
	QT_QPA_PLATFORM=offscreen $(RELEASE_BUILD)/bench/station_pace_bench 9
	$(RELEASE_BUILD)/bench/look_storm_bench 3
	$(RELEASE_BUILD)/bench/station_memory_bench 100000

clean:
	rm -rf build
