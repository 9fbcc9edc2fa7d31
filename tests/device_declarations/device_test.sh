# The device test: Android.bp's cc_test compiled as the API 27 platform
# compiles a test module, and linked as an executable against what an API 27
# device exports, the libLumivar.so the check has just linked among it.
# Sourced by the check, which calls check_device_test last: it takes the
# check's platform flags, C library view and stubs.
#
# GoogleTest's declarations are Debian's googletest source, the one the
# platform's external/googletest also is. A test module links libgtest and
# libgtest_main statically; in their place the link takes a stub of the
# GoogleTest symbols the test's object imports, and main.

gtest_include=/usr/src/googletest/googletest/include
# What the platform adds to a gtest module's flags on a device.
gtest_cflags=(-DGTEST_HAS_STD_STRING -DGTEST_OS_LINUX_ANDROID)

# A stub in the test's own folder.
device_test_stub() {
  local work="$work/device-test"
  mkdir -p "$work/stubs"
  assemble_stub "$@"
}

# GoogleTest's symbols among the object's imports: anything of namespace
# testing (functions, vtables, thunks), and main, which libgtest_main holds.
gtest_imports() {
  "$nm" --undefined-only --format=just-symbols "$1" | { grep -E '^_Z(TV|TI|TS|Th[0-9n]+_)?NK?7testing' || true; }
  echo main
}

# An executable module linked as the platform links one, position-independent,
# into FOLDER/MODULE: the object, then each of its shared_libs (the
# libLumivar.so the check has just linked, else the check's stub), then the
# files after --, then what the module links besides its shared_libs
# (module_runtime), with its ldflags, allow_undefined_symbols and no_libgcc
# (module_link, read_device_module's).
#   link_device_executable ROW MODULE FOLDER OBJECT SHARED-LIB... [-- FILE...]
link_device_executable() {
  local row="$1" module="$2" folder="$3" object="$4" library libraries=() runtime=()
  shift 4
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case "$1" in
      libLumivar) libraries+=("$work/libLumivar.so") ;;
      *)
        [ -e "$work/stubs/$1.so" ] || fail "$row: $module links $1, which the check has no stub of"
        libraries+=("$work/stubs/$1.so")
        ;;
    esac
    shift
  done
  [ $# -eq 0 ] || shift
  for library in "${module_runtime[@]}"; do
    [ -e "$work/stubs/$library.so" ] || fail "$row: $module links $library, which the check has no stub of"
    runtime+=("$work/stubs/$library.so")
  done
  # bionic's crtbegin_dynamic.o, which holds _start, is not packaged: main is the entry.
  "$lld" -pie --dynamic-linker /system/bin/linker -z nocopyreloc "${module_no_undefined[@]}" -z noexecstack \
    -z relro -z now --gc-sections --build-id --hash-style=gnu "${module_link[@]}" -e main "$object" \
    "${libraries[@]}" "$@" "${runtime[@]}" "$emutls" "${module_libgcc[@]}" --exclude-libs=libemutls.a,libgcc.a \
    -o "$folder/$module" 2>"$folder/link.log" || {
    cat "$folder/link.log" >&2
    fail "$row: $module does not link against what an API 27 device exports"
  }
}

# Android.bp's one module of a type as soong 8.1 builds it for an arm device
# (soong.py: its defaults and variant blocks applied), into the caller's
# locals: module, source_file (its one source, which must exist),
# module_flags (its compile flags in soong's order), module_libs (its
# shared_libs), module_runtime (libc++ and its system_shared_libs),
# module_link, module_no_undefined, module_libgcc (what link_device_executable
# takes of it), module_gtest (gtest when soong links GoogleTest into it), and
# library_include, the folders the library exports (when the module links it).
#   read_device_module ROW WHAT TYPE
read_device_module() {
  local row="$1" what="$2" type="$3" bp_dir srcs folder names
  bp_dir="$(dirname "$android_bp")"
  module_value() { read_lines "$1" "$row: $type's $2" "${soong[@]}" value "$android_bp" "$api27" "$type" "$2"; }
  module_value names name
  module="${names[0]:-}"
  [ -n "$module" ] || fail "$what: Android.bp has no $type with a name"
  module_value srcs srcs
  [ ${#srcs[@]} -eq 1 ] || fail "$what: $module has ${#srcs[@]} sources, the check compiles one"
  source_file="$bp_dir/${srcs[0]}"
  [ -f "$source_file" ] || fail "$row: $module's source ${srcs[0]} is missing"
  read_lines module_flags "$row: $module's flags" "${soong[@]}" flags "$android_bp" "$api27" "$type"
  module_value module_libs shared_libs
  module_value module_runtime system_shared_libs
  module_runtime=(libc++ "${module_runtime[@]}")
  module_value module_link ld_options
  module_value module_no_undefined no_undefined
  module_value module_libgcc libgcc
  module_libgcc=("${module_libgcc[@]/#libgcc/$libgcc}")
  module_value module_gtest gtest
  # The library's export_include_dirs (the check's exported_folders) reach a
  # module that links it.
  library_include=()
  if printf '%s\n' "${module_libs[@]}" | grep -qxF "${library_name[0]}"; then
    for folder in "${exported_folders[@]}"; do library_include+=(-I "$bp_dir/$folder"); done
  fi
}

# An executable module's one source compiled as the platform compiles it, with
# the folders given: read_device_module's flags, clang 5.0's warnings, the
# header audit (a header beside the source may be included), 8.1's libc++.
#   compile_device_module ROW WHOSE WHAT OBJECT FOLDER-FLAGS...
#   (WHAT ends "compiles as the API 27 platform compiles ...")
compile_device_module() {
  local row="$1" whose="$2" what="$3" object="$4"; shift 4
  clang5_warnings "${module_flags[@]}"
  local compile_flags=(
    "--target=$platform_target" "${module_flags[@]}" "${clang5_warning_flags[@]}" -nostdinc -nostdinc++ "$@"
  )
  check_headers_come_from_the_platform "$row" "$whose" --next-to-source "$@"
  check_libcxx_headers "$row"
  "$clang" "${compile_flags[@]}" -c "$source_file" -o "$object" ||
    fail "$row: $(basename "$source_file") does not compile as the API 27 platform compiles $what"
}

check_device_test() {
  local row=device-test module source_file module_flags module_libs module_runtime module_link module_no_undefined
  local module_libgcc module_gtest library_include
  read_device_module "$row" "device test" cc_test
  mkdir -p "$work/device-test"
  # What the test's shared_libs and libgtest export, then the C library's.
  local folders=("${library_include[@]}" -I "$frameworks/opengl/include" -I "$gtest_include"
    "${system_folders[@]}")
  # An executable: position-independent (-fPIE among soong's flags), as the
  # platform builds every one.
  compile_device_module "$row" "the test module's" "a test module" "$work/device-test/test.o" "${folders[@]}"

  # gtest: false links no GoogleTest.
  local gtest=()
  if [ ${#module_gtest[@]} -ne 0 ]; then
    gtest_imports "$work/device-test/test.o" >"$work/device-test/gtest.txt" ||
      fail "$row: the GoogleTest symbols $module imports cannot be read"
    device_test_stub libgtest.so "$work/device-test/gtest.txt"
    gtest=("$work/device-test/stubs/libgtest.so")
    echo "$row: $module imports $(($(wc -l <"$work/device-test/gtest.txt") - 1)) GoogleTest symbols (stubbed)"
  fi
  link_device_executable "$row" "$module" "$work/device-test" "$work/device-test/test.o" "${module_libs[@]}" \
    -- "${gtest[@]}"
  echo "$row: $(basename "$source_file") compiles as the API 27 platform compiles a test module and $module links against what an API 27 device exports"
}
