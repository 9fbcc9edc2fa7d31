# What the device check and the NDK check share: the tools, the C library
# view, the header audit, the stubs, the link and what a linked library must
# show. Sourced by each check after it sets `here` and `root`; each check's
# messages begin with the name of its row (api27, ndk27...).

platform="$root/build/platform"
frameworks="$platform/frameworks-native"
platform_tools="$platform/platform-tools"
sysroot="$platform/armhf-sysroot"
glibc=/usr/arm-linux-gnueabihf/include
libcxx=/usr/lib/llvm-14/include/c++/v1
lists=(/usr/bin/python3 "$here/platform_lists.py")
clang=clang++-14
lld=ld.lld-14
readelf=llvm-readelf-14
nm=llvm-nm-14
four_functions=(createLumivar deleteLumivar releaseBufferByTexId requireBufferByTexId)

fail() { echo "error: $*" >&2; exit 1; }

require_platform_pieces() {
  local needed
  for needed in "$@" "$sysroot/usr/lib/llvm-14/lib/libc++.so.1.0" "$glibc/stdlib.h" "$libcxx/list"; do
    [ -e "$needed" ] || fail "$needed is missing: run scripts/install-deps"
  done
}

# The generated folder, under build/: removed on exit unless KEEP is set.
make_work_folder() {
  mkdir -p "$root/build"
  work="$(mktemp -d "$root/build/$1.XXXXXX")"
  # shellcheck disable=SC2064  # the folder is fixed now
  trap "[ -n \"\${KEEP:-}\" ] || rm -rf '$work'" EXIT
}

# Bionic is not packaged: glibc's armhf headers, only the names bionic has.
make_libc_view() {
  local view="$work/libc" name header
  mkdir -p "$view/gnu"
  while read -r name; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] || [ "$name" = gnu/ ] && continue
    name="${name%/}"
    [ -e "$glibc/$name" ] && ln -s "$glibc/$name" "$view/$name"
  done <"$here/bionic_headers.txt"
  # glibc names its stubs by float ABI, and was never built for armeabi-v7a's softfp.
  for header in "$glibc"/gnu/*; do ln -s "$header" "$view/gnu/"; done
  : >"$view/gnu/stubs-soft.h"
}

# libc++, the compiler's own headers and the C library: system folders, so
# their warnings do not show. What bionic's <sys/cdefs.h> defines and glibc's
# does not: the API level annotations of the platform's C headers.
system_folders() {
  system_folders=(
    -isystem "$libcxx" -isystem "$(clang-14 -print-resource-dir)/include" -isystem "$work/libc"
  )
  bionic_macros=('-D__INTRODUCED_IN(level)=')
}

# Every header the source reaches must come from a named folder: a quoted
# include next to the source reaches past them. Reads compile_flags and
# source_file; `whose` names the folders in the message.
#   check_headers_come_from_the_platform ROW WHOSE FOLDER-FLAGS...
check_headers_come_from_the_platform() {
  local row="$1" whose="$2"; shift 2
  local allowed=() folder header prefix ok
  for folder in "$@"; do
    case "$folder" in -I | -isystem) ;; *) allowed+=("$(realpath -m -s "$folder")/") ;; esac
  done
  "$clang" "${compile_flags[@]}" -M -MG -MT x "$source_file" -o "$work/$row.d" ||
    fail "$row: $(basename "$source_file") cannot be preprocessed"
  while read -r header; do
    [ "$header" = "$source_file" ] && continue
    ok=no
    for prefix in "${allowed[@]}"; do
      case "$(realpath -m -s "$header")" in "$prefix"*) ok=yes ;; esac
    done
    [ "$ok" = yes ] ||
      fail "$row: $(basename "$source_file") includes $header, which is not in $whose include folders"
  done < <(sed -e 's/^x://' -e 's/\\$//' "$work/$row.d" | tr ' ' '\n' | sed '/^$/d')
}

# --- Stubs: shared objects of empty functions (and sized objects) -----------

assemble_stub() {
  local soname="$1" symbols="$2"
  "${lists[@]}" stub-assembly <"$symbols" >"$work/stubs/$soname.s"
  clang-14 --target=armv7a-linux-androideabi27 -c "$work/stubs/$soname.s" -o "$work/stubs/$soname.o"
  "$lld" -shared -soname "$soname" "$work/stubs/$soname.o" -o "$work/stubs/$soname"
}

# A library from its .map.txt at API 27: everything the device has, or with
# `app` what an app may link.
#   map_stub SONAME MAP_TXT [app]
map_stub() {
  local soname="$1" map="$2" audience="${3:-}"
  "${lists[@]}" map-symbols "$map" 27 $audience >"$work/stubs/${soname%.so}.txt"
  assemble_stub "$soname" "$work/stubs/${soname%.so}.txt"
}

# libc: no package lists bionic's exports; the allow list's libc section.
libc_stub() {
  sed -n '/^# libc:/,/^$/p' "$here/allowed_imports.txt" | grep -v '^#' | sed '/^$/d' |
    sed 's/^__stack_chk_guard$/__stack_chk_guard object 4/' >"$work/stubs/libc.txt"
  assemble_stub libc.so "$work/stubs/libc.txt"
}

# libc++ with libc++abi in one library, as the platform ships its libc++.so
# and an app its libc++_shared.so: the dynamic symbols of Debian's armv7
# builds, in the ABI namespace given (Debian's is __1).
#   libcxx_stub SONAME NAMESPACE
libcxx_stub() {
  local soname="$1" namespace="$2" library
  for library in libc++ libc++abi; do
    "$readelf" -W --dyn-syms "$sysroot/usr/lib/llvm-14/lib/$library.so.1.0" >"$work/stubs/$library.dynsym"
  done
  "${lists[@]}" dynamic-symbols "$work/stubs/libc++.dynsym" "$work/stubs/libc++abi.dynsym" |
    "${lists[@]}" rename-namespace __1 "$namespace" >"$work/stubs/${soname%.so}.txt"
  assemble_stub "$soname" "$work/stubs/${soname%.so}.txt"
}

# The compiler's helpers (__aeabi_uidiv...), linked into each module from
# GCC's libgcc.a: Debian's armhf cross build of it.
libgcc="$(arm-linux-gnueabihf-gcc -print-libgcc-file-name)"

# --- The link and what it must show -----------------------------------------

#   link_library ROW WHAT LLD-ARGUMENTS...   (WHAT ends "libLumivar.so does not link against ...")
link_library() {
  local row="$1" what="$2"; shift 2
  "$lld" "$@" -o "$work/libLumivar.so" 2>"$work/link.log" || {
    cat "$work/link.log" >&2
    fail "$row: libLumivar.so does not link against $what"
  }
}

check_exports() {
  local row="$1" exports expected
  exports="$("$nm" -D --defined-only --format=just-symbols "$work/libLumivar.so" | sort | tr '\n' ' ')"
  expected="$(printf '%s\n' "${four_functions[@]}" | tr '\n' ' ')"
  [ "$exports" = "$expected" ] || fail "$row: libLumivar.so exports [$exports], not exactly [$expected]"
  echo "$row: exports: $exports"
}

# The NEEDED names, in order, one line each.
needed_libraries() {
  "$readelf" -d "$work/libLumivar.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

# Exceptions are on, and libc++'s inline code throws, so the imports cannot
# tell; each function is its own section, so the object can.
#   check_own_code_does_not_throw ROW OBJECT NAMESPACE
check_own_code_does_not_throw() {
  local row="$1" object="$2" namespace="$3" section
  while read -r section; do
    case "$section" in
      .rel.text._ZNSt${#namespace}$namespace* | .rel.text._ZNKSt${#namespace}$namespace*) ;;  # libc++'s, inline
      *) fail "$row: $(basename "$source_file") throws, in $(echo "${section#.rel.text.}" | c++filt): the library's own code must not throw" ;;
    esac
  done < <("$readelf" -r "$object" |
    awk '/^Relocation section/ {gsub("\047", "", $3); section = $3} / __cxa_throw/ {print section}' | sort -u)
}
