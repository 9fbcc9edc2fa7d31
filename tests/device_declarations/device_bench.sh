# The device benchmark: Android.bp's cc_benchmark compiled as the API 27
# platform compiles a benchmark module (an executable, C++14, -fPIE, as a
# test module but without GoogleTest), and linked as an executable against
# what an API 27 device exports: the libLumivar.so the check has just linked,
# and the stubs of its libraries, libGLESv3's among them. Sourced by the
# check, which calls check_device_bench after the device test.
#
# A benchmark module also links libgoogle-benchmark statically; the source
# uses none of it, so the link has nothing in its place, and any symbol of
# namespace benchmark the object imports fails it.

check_device_bench() {
  local row=device-bench out="$work/device-bench" module source_file module_flags module_libs module_runtime
  local module_link module_no_undefined module_libgcc module_gtest library_include
  read_device_module "$row" "device bench" cc_benchmark
  mkdir -p "$out"
  # What the module's shared_libs export, then the C library's.
  local folders=("${library_include[@]}" -I "$frameworks/opengl/include" "${system_folders[@]}")
  compile_device_module "$row" "the benchmark module's" "a benchmark module" "$out/bench.o" "${folders[@]}"
  local benchmark_imports
  read_text benchmark_imports "$row: what $module imports" "$nm" --undefined-only --format=just-symbols "$out/bench.o"
  benchmark_imports="$(grep -E '^_Z(TV|TI|TS)?NK?9benchmark' <<<"$benchmark_imports" || true)"
  [ -z "$benchmark_imports" ] ||
    fail "$row: $module uses Google Benchmark ($(echo "$benchmark_imports" | head -n 3 | c++filt | tr '\n' ' ')): the source is the public header, EGL, GL ES and the C and C++ libraries only"

  link_device_executable "$row" "$module" "$out" "$out/bench.o" "${module_libs[@]}"
  echo "$row: $(basename "$source_file") compiles as the API 27 platform compiles a benchmark module and $module links against what an API 27 device exports"
}
