# What our code asks of API 27's toolchain, held to what that toolchain has:
# the warning options and attributes Android 8.1's clang (clang-4053586, a
# clang 5.0 snapshot) knows, and the GoogleTest of API 27's
# external/googletest. The check compiles with clang 14 and Debian's
# GoogleTest, which know more: without these lists a later name passes here
# and breaks the device build. Sourced by each check after common.sh; needs
# `tree` (the folder our sources are in). docs/device-check.md says where
# each list comes from.

toolchain=(/usr/bin/python3 "$here/toolchain.py")
clang5="API 27's clang 5.0 (clang-4053586)"

# Under -Werror, clang 5.0 fails on a warning option it does not know.
#   check_warning_options ROW WHOSE OPTION...
check_warning_options() {
  local row="$1" whose="$2" unknown; shift 2
  read_lines unknown "$row: $whose warning options" "${toolchain[@]}" unknown-warning-options \
    "$api27/clang5-warning-options.txt" "$@"
  [ ${#unknown[@]} -eq 0 ] ||
    fail "$row: $whose flags have ${unknown[*]}, not one $clang5 knows (api27/clang5-warning-options.txt): under -Werror it fails on a warning option it does not know"
  echo "$row: $whose $# warning options are all ones $clang5 knows"
}

# Each attribute of the sources and of the tree's own headers they include:
# clang 5.0 warns "unknown attribute ... ignored" at one it does not know for
# arm and the language (or a spelling only another target has), which
# -Werror makes an error, and without -Werror the attribute is gone. A name
# is looked up as clang 5.0 normalizes it (the __ of __x__ stripped in
# __attribute__ and [[gnu::]] only). An attribute it knows, given an argument
# list its clang 5.0 form does not take, is an error there.
#   check_attributes ROW INCLUDE-FOLDER... -- SOURCE...
check_attributes() {
  local row="$1" found line kind written where why unknown=no; shift
  read_lines found "$row: the attributes of our files" "${toolchain[@]}" unknown-attributes \
    "$api27/clang5-attributes.txt" "$tree" "$@"
  if [ ${#found[@]} -ne 0 ]; then
    for line in "${found[@]}"; do
      IFS=$'\t' read -r kind written where why <<<"$line"
      case "$kind" in
        unknown)
          unknown=yes
          echo "error: $row: $where uses the attribute $written, which $clang5 does not know for arm in $why" >&2
          ;;
        *) echo "error: $row: $where gives the attribute $written an argument list $clang5 fails on: $why" >&2 ;;
      esac
    done
    [ "$unknown" = no ] ||
      echo "api27/clang5-attributes.txt lists what it knows, by syntax and by where each spelling applies" >&2
    exit 1
  fi
  local files
  our_files files "$row" "$@"
  echo "$row: the attributes of ${#files[@]} of our files are all ones $clang5 knows for arm, with arguments it takes"
}

#   our_files ARRAY STEP FOLDER... -- SOURCE...
our_files() { read_lines "$1" "$2: our files" "${toolchain[@]}" our-files "$tree" "${@:3}"; }

# GoogleTest as the host has it: its public macros and testing:: names, the
# names a test could use that API 27's might lack.
#   googletest_names OUT
googletest_names() {
  local out="$1" gtest="$gtest_include/gtest"
  printf '#include <gtest/gtest.h>\n#include <gtest/gtest-spi.h>\n#include <gtest/gtest_prod.h>\n' >"$out.cpp"
  "$clang" "--target=$platform_target" -march=armv7-a "-std=$soong_std" "${gtest_cflags[@]}" -nostdinc -nostdinc++ \
    -I "$gtest_include" "${system_folders[@]}" -fsyntax-only \
    -Xclang -ast-dump=json -Xclang -ast-dump-filter=testing "$out.cpp" >"$out.json" ||
    fail "googletest: $gtest_include/gtest/gtest.h does not compile for the names it declares"
  "${toolchain[@]}" googletest-names "$out.json" "$gtest"/*.h "$gtest/internal/gtest-port.h" >"$out" ||
    fail "googletest: the names of $gtest_include/gtest cannot be read"
}

# Each module built against GoogleTest (a cc_test, unless gtest: false, or a
# module whose files include one of its headers): what its files use of GoogleTest, read as
# API 27 compiles them (a guard such as `#ifndef INSTANTIATE_TEST_SUITE_P`
# taken, as it is there), must be on api27/googletest-api27.txt. Reads
# bp_modules, soong.py's "GTEST MODULE SOURCE" lines.
#   check_googletest_names INCLUDE-FOLDER...
check_googletest_names() {
  local gtest module source file files line where missing=() views=() checked=()
  local work="$work/googletest"
  mkdir -p "$work"
  for line in "${bp_modules[@]}"; do
    read -r gtest module source <<<"$line"
    our_files files googletest "$@" -- "$tree/$source"
    [ "$gtest" = gtest ] || grep -qE '^\s*#\s*include\s*[<"]gtest/' "${files[@]}" || continue
    for file in "${files[@]}"; do
      views+=("$work/${#views[@]}.i")
      "${toolchain[@]}" api27-googletest-view "$api27/googletest-api27.txt" "$file" "$work/view.cpp" ||
        fail "googletest: $file cannot be read under API 27's GoogleTest macros"
      "$clang" "--target=$platform_target" -march=armv7-a "-std=$soong_std" -nostdinc -nostdinc++ -w -E "$work/view.cpp" \
        -o "${views[-1]}" || fail "googletest: $file cannot be preprocessed"
    done
    checked+=("$module")
  done
  [ ${#checked[@]} -ne 0 ] || return 0
  googletest_names "$work/names.txt"
  read_lines missing "googletest: the names the modules use" "${toolchain[@]}" googletest-missing \
    "$api27/googletest-api27.txt" "$work/names.txt" "${views[@]}"
  if [ ${#missing[@]} -ne 0 ]; then
    for line in "${missing[@]}"; do
      where="${line%%$'\t'*}"
      echo "error: googletest: ${where#"$tree/"} uses ${line#*$'\t'}, which API 27's GoogleTest lacks (api27/googletest-api27.txt)" >&2
    done
    exit 1
  fi
  echo "googletest: what the modules built against GoogleTest (${checked[*]}) use of it is all API 27's"
}

# What clang 14 needs after a module's flags to warn as clang 5.0 does
# (api27/clang5-enabled-warnings.txt): -Wno- of each warning only clang 14
# has on, where that removes no clang 5.0 one, and clang 5.0's unsigned
# compares with 0, which clang 14 has under its own groups only.
#   clang5_warnings MODULE-FLAG...   sets clang5_warning_flags
clang5_warnings() {
  read_lines clang5_warning_flags "clang 5.0's warnings" "${ground[@]}" warning-flags "$api27" "$@"
  [ ${#clang5_warning_flags[@]} -ne 0 ] || fail "clang 5.0's warnings: api27/clang5-enabled-warnings.txt gave no flags"
}

# A diagnostic pragma naming a warning clang 5.0 lacks: it warns "unknown
# warning group", an error under -Werror, and the pragma does nothing.
#   check_pragmas ROW INCLUDE-FOLDER... -- SOURCE...
check_pragmas() {
  local row="$1" found line; shift
  read_lines found "$row: the diagnostic pragmas of our files" "${ground[@]}" pragmas "$api27" "$tree" "$@"
  if [ ${#found[@]} -ne 0 ]; then
    for line in "${found[@]}"; do
      echo "error: $row: ${line%%$'\t'*}: ${line#*$'\t'} names a warning $clang5 does not know (api27/clang5-warning-options.txt): it warns \"unknown warning group\", an error under -Werror, and ignores the pragma" >&2
    done
    exit 1
  fi
  echo "$row: the diagnostic pragmas of our files name only warnings $clang5 knows"
}

# Every entry of a flag property of the modules the check builds, as 8.1's
# soong hands it to clang 5.0's driver (api27/clang5-driver-options.txt).
check_driver_options() {
  local found line
  read_lines found "api27: the driver options of Android.bp's modules" "${ground[@]}" driver-options "$android_bp" "$api27"
  if [ ${#found[@]} -ne 0 ]; then
    for line in "${found[@]}"; do echo "error: api27: $line" >&2; done
    exit 1
  fi
  echo "api27: every flag of Android.bp's modules is an option $clang5's driver takes"
}

# libc++ 14 as 8.1's libc++ behaves (ground.py), searched before the rest of
# the system folders: the device check's, not the NDK check's, whose app
# ships a later NDK's libc++.
make_libcxx_81_view() {
  "${ground[@]}" libcxx-8.1-view "$api27" "$libcxx" "$work/libcxx-8.1" ||
    fail "views: 8.1's libc++ cannot be laid over libc++ 14's"
  system_folders=(-isystem "$work/libcxx-8.1" "${system_folders[@]}")
}

# A header libc++ 14 has and 8.1's libc++ lacks (api27/libcxx-8.1.md), that
# one of our files includes: 8.1 stops with "file not found". Reads the
# include tree check_headers_come_from_the_platform left.
#   check_libcxx_headers ROW
check_libcxx_headers() {
  local row="$1" found line includer name why
  read_lines found "$row: the libc++ headers our files include" "${ground[@]}" libcxx-headers "$api27" \
    "$work/libcxx-8.1" "$tree" "$work/$row.tree"
  [ ${#found[@]} -eq 0 ] && return 0
  for line in "${found[@]}"; do
    IFS=$'\t' read -r includer name why <<<"$line"
    [ "$includer" != - ] || includer="$("${ground[@]}" where-included "$source_file" "$name")"
    case "$why" in
      unjudged) echo "error: $row: ${includer#"$tree/"} includes <$name>, which libc++ 14 has; whether 8.1's platform modules reach one is not established (api27/libcxx-8.1.md): the check cannot judge it" >&2 ;;
      *) echo "error: $row: ${includer#"$tree/"} includes <$name>, which Android 8.1's libc++ (external/libcxx, _LIBCPP_VERSION 5000) lacks (api27/libcxx-8.1.md): 'file not found' there" >&2 ;;
    esac
  done
  exit 1
}
