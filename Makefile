# The developer's entry points; CMake and Ninja do the building.
BUILD       ?= build
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure -j2
# The sanitizer and fuzzing builds use clang, so two compilers check every change.
CLANG_CXX   ?= clang++-14
CLANG_CC    ?= clang-14
FUZZ_SECONDS ?= 30
SOAK_SECONDS ?= 600

# CI builds every configuration from a clean clone, and the Windows builds compile the engine
# twice: ccache (installed by scripts/install-deps) compiles each file once. Paths are hashed
# relative to the clone, and the Debug builds' working folder not at all, so that another clone
# of the same sources hits too; their debug information may then name that clone's folder.
# Looked for as each build is configured, after scripts/install-deps has run.
CCACHE_FLAGS = $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache \
	-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure test test-portable test-sanitize test-tsan fuzz soak bench run clean \
	format windows windows-i686 windows-qt windows-gui windows-gui-tests test-windows \
	test-windows-gui test-windows-e2e package \
	package-windows package-windows-gui installer-windows test-installer-windows test-package

all: configure
	cmake --build $(BUILD)

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CCACHE_FLAGS) $(CMAKE_FLAGS)

test: all
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

# The same tests with every CPU-specific fast path switched off.
test-portable: all
	CORVANTH_PORTABLE=1 ctest --test-dir $(BUILD) $(CTEST_FLAGS)

test-sanitize: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANTH_SANITIZE=address,undefined \
		$(CCACHE_FLAGS) \
		-DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_C_COMPILER=$(CLANG_CC)
	cmake --build build-asan
	ctest --test-dir build-asan $(CTEST_FLAGS)

# The window and its worker thread, and corvanth-sum's jobs, under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANTH_SANITIZE=thread $(CCACHE_FLAGS)
	cmake --build build-tsan
	ctest --test-dir build-tsan $(CTEST_FLAGS) -L 'window|cli'

# Every libFuzzer harness in fuzz/ for FUZZ_SECONDS each, from its checked-in seeds.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER=$(CLANG_CXX) -DCMAKE_C_COMPILER=$(CLANG_CC) -DCORVANTH_BUILD_FUZZERS=ON \
		-DCORVANTH_SANITIZE=address,undefined $(CCACHE_FLAGS)
	cmake --build build-fuzz --target corvanth-fuzzers
	fuzz/run build-fuzz/fuzz $(FUZZ_SECONDS)

# Random use of the window under Xvfb for SOAK_SECONDS (default 600) on a folder of 20,000
# files; every digest shown, in every algorithm another tool knows, is checked with that tool
# (coreutils, b2sum, b3sum, Python) afterwards, and every verdict. Not part of the tests.
soak: all
	xvfb-run -a -s "-screen 0 1600x1200x24" $(BUILD)/tests/app/corvanth-soak $(SOAK_SECONDS)

bench: all
	$(BUILD)/bench/corvanth-bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/corvanth-bench-filelist
	$(BUILD)/bench/corvanth-bench-progress
	bench/close-time $(BUILD)
	$(BUILD)/bench/corvanth-bench-language 3
	bench/memory $(BUILD)/bench/corvanth-bench
	bench/compare $(BUILD)/corvanth-sum
	bench/compare-kernels $(BUILD)/corvanth-sum
	bench/compare-many $(BUILD)/corvanth-sum
	bench/check-memory $(BUILD)/corvanth-sum

# Windows: the engine, the platform layer, the checksum files, corvanth-sum.exe and their tests,
# cross-built with mingw-w64 (no Qt for Windows here, so no window); the tests run under Wine.
WINDOWS_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANTH_BUILD_GUI=OFF -DCORVANTH_BUILD_BENCH=OFF \
	$(CCACHE_FLAGS)

windows: deps
	cmake -S . -B build-windows $(WINDOWS_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	cmake --build build-windows

# 32-bit Windows compiles, warnings as errors; Wine here runs 64-bit programs only.
windows-i686: deps
	cmake -S . -B build-windows-i686 $(WINDOWS_FLAGS) -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
	cmake --build build-windows-i686

# Qt for 64-bit Windows, built once from Debian's qtbase source into a cache folder outside the
# clone (scripts/build-qt-windows says where) and shared by every later build.
windows-qt: deps
	scripts/build-qt-windows

# The window for 64-bit Windows against that Qt: build-windows-gui/corvanth.exe with its icon,
# version, Languages/, and the DLLs and plugins it starts with beside it.
# Installing (the zip) takes what these targets built, not the Windows tests as well.
windows-gui: windows-qt
	cmake -S . -B build-windows-gui $(filter-out -DCORVANTH_BUILD_GUI=OFF,$(WINDOWS_FLAGS)) \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
		-DCORVANTH_QT_WINDOWS=$$(scripts/build-qt-windows --prefix)
	cmake --build build-windows-gui --target corvanth corvanth-sum

# The window's tests for Windows, on Qt's offscreen platform, built beside the window.
WINDOWS_GUI_TESTS = corvanth_window_tests corvanth_filelist_tests corvanth_filelist_lib_tests \
	corvanth_about_tests corvanth_i18n_tests corvanth_worker_tests test_resources

windows-gui-tests: windows-gui
	cmake --build build-windows-gui --target $(WINDOWS_GUI_TESTS)

# Under Wine: the tests below the window, the window's own tests and corvanth-sum.exe from the
# shell, in one Wine prefix; then the window driven as a user drives it. The 32-bit build must
# compile cleanly.
test-windows: windows windows-i686 windows-gui-tests
	scripts/test-windows build-windows build-windows-gui
	scripts/test-windows-e2e build-windows-gui

test-windows-gui: windows-gui-tests
	scripts/test-windows build-windows-gui

# The window under Wine on Xvfb, driven with xdotool: typed text, a named file, German.
test-windows-e2e: windows-gui
	scripts/test-windows-e2e build-windows-gui

# The .deb of the programs ($(BUILD)/corvanth_1.0.1.11_amd64.deb), and its programs run from
# the unpacked package.
package: all
	cd $(BUILD) && cpack -G DEB

test-package: package
	scripts/test-package $(BUILD)

# The .zip of corvanth-sum.exe (build-windows/corvanth-sum-1.0.1.11-x86_64.zip).
package-windows: windows
	cd build-windows && cpack -G ZIP

# The portable .zip of the window (build-windows-gui/corvanth-1.0.1.11-x86_64.zip).
package-windows-gui: windows-gui
	cd build-windows-gui && cpack -G ZIP

# The window's 64-bit installer (build-windows-gui/corvanth-1.0.1.11-x86_64-setup.exe), built
# with NSIS from what the zip holds.
installer-windows: windows-gui
	cmake --build build-windows-gui --target corvanth_installer

# The installer in a throwaway Wine prefix: what it installs and registers, the installed
# programs at work, and what its uninstaller leaves.
test-installer-windows: installer-windows
	scripts/test-installer-windows build-windows-gui

run: all
	$(BUILD)/corvanth

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-windows build-windows-i686 \
		build-windows-gui

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
