# What the device check and the NDK check share: the tools, the C library
# view, the header audit, the stubs, the link and what a linked library must
# show. Sourced by each check after it sets `here` and `root`; each check's
# messages begin with the name of its row (api27, ndk27...).

platform="$root/build/platform"
frameworks="$platform/frameworks-native"
sysroot="$platform/armhf-sysroot"
glibc=/usr/arm-linux-gnueabihf/include
libcxx=/usr/lib/llvm-14/include/c++/v1
lists=(/usr/bin/python3 "$here/platform_lists.py")
ground=(/usr/bin/python3 "$here/ground.py")
# What an API 27 armv7 device declares and exports: docs/device-check.md
# says where each list comes from.
api27="$here/api27"
clang=clang++-14
# The triple 8.1's soong gives every arm device module, an sdk_version one too:
# with no level in it, clang (5.0 as 14) defines no __ANDROID_API__, and a
# platform module gets bionic's future level from <android/api-level.h>.
platform_target=arm-linux-androideabi
lld=ld.lld-14
readelf=llvm-readelf-14
nm=llvm-nm-14
four_functions=(createLumivar deleteLumivar releaseBufferByTexId requireBufferByTexId)

fail() { echo "error: $*" >&2; exit 1; }

# Each step's output is taken whole before it is used, so that a reader,
# compiler or linker that fails fails the check, named; a process
# substitution would hide its exit status.
#   read_lines ARRAY STEP COMMAND...   ARRAY gets COMMAND's output, one line an entry
#   read_text VARIABLE STEP COMMAND... VARIABLE gets it whole
read_text() {
  local _read_name="$1" _read_step="$2" _read_output; shift 2
  _read_output="$("$@")" || fail "$_read_step: failed (exit $?): ${1##*/} ${2##*/} ${3##*/}"
  printf -v "$_read_name" '%s' "$_read_output"
}
read_lines() {
  local _read_name="$1" _read_text
  read_text _read_text "${@:2}"
  if [ -z "$_read_text" ]; then eval "$_read_name=()"; else mapfile -t "$_read_name" <<<"$_read_text"; fi
}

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

# Bionic is not packaged: glibc's armhf headers through a view of exactly the
# names API 27's bionic has (api27/bionic-headers.txt) that glibc has too. A
# name only bionic has is in the view where the tree has our own declarations
# of it, at bionic's path under platform/bionic/libc/include.
# Beside them, whole: glibc's own internals, which its headers include, and
# the kernel's headers, which bionic keeps outside its include folder.
# ground.py then writes into the view what 8.1's bionic declares and glibc
# lacks: <sys/cdefs.h>'s macros, <android/api-level.h> (no level given, so
# the future level, as for a platform module on 8.1), its own functions, and
# its signatures where they change what compiles; and the libc++ view, which
# keeps libc++ 14 to what 8.1's libc++ does over that C library.
glibc_internals=(bits gnu features-time64.h stdc-predef.h)
bionic_declarations="$tree/platform/bionic/libc/include"
kernel_headers=(asm asm-generic linux)
make_libc_view() {
  local view="$work/libc" name header
  mkdir -p "$view/gnu"
  for name in "${glibc_internals[@]}" "${kernel_headers[@]}"; do
    [ "$name" = gnu ] || ln -s "$glibc/$name" "$view/$name"
  done
  # glibc names its stubs by float ABI, and was never built for armeabi-v7a's softfp.
  for header in "$glibc"/gnu/*; do ln -s "$header" "$view/gnu/"; done
  : >"$view/gnu/stubs-soft.h"
  while read -r name; do
    [ -e "$view/$name" ] && continue
    for header in "$glibc/$name" "$bionic_declarations/$name" ""; do [ -e "$header" ] && break; done
    [ -n "$header" ] || continue
    mkdir -p "$view/$(dirname "$name")"
    ln -s "$header" "$view/$name"
  done <"$api27/bionic-headers.txt"
  "${ground[@]}" bionic-view "$api27" "$glibc" "$view" || fail "views: bionic's declarations cannot be written"
  "${ground[@]}" libcxx-view "$api27" "$libcxx" "$work/libcxx" || fail "views: the libc++ view cannot be written"
}

# libc++ (the libc++ view ahead of it), the compiler's own headers and the C
# library: system folders, so their warnings do not show.
system_folders() {
  system_folders=(
    -isystem "$work/libcxx" -isystem "$libcxx" -isystem "$(clang-14 -print-resource-dir)/include" -isystem "$work/libc"
  )
}

# Every header the source reaches must come from a named folder: a quoted
# include next to the source reaches past them. With --next-to-source, a
# header in the source's own folder (not below it) may be included too, as
# a module's source does a header beside it: the compiler looks there first
# for a quoted include. Reads compile_flags and source_file; `whose` names
# the folders in the message. The include tree (-H) stays in $work/ROW.tree.
#   check_headers_come_from_the_platform ROW WHOSE [--next-to-source] FOLDER-FLAGS...
check_headers_come_from_the_platform() {
  local row="$1" whose="$2"; shift 2
  local allowed=() own="" folder header prefix ok resolved_headers
  if [ "${1:-}" = --next-to-source ]; then
    own="$(realpath -m -s "$(dirname "$source_file")")"
    shift
  fi
  for folder in "$@"; do
    case "$folder" in -I | -isystem) ;; *) allowed+=("$(realpath -m -s "$folder")/") ;; esac
  done
  "$clang" "${compile_flags[@]}" -M -MG -MT x -H "$source_file" -o "$work/$row.d" 2>"$work/$row.tree" || {
    grep -v '^\.' "$work/$row.tree" >&2
    fail "$row: $(basename "$source_file") cannot be preprocessed"
  }
  sed -e 's/^x://' -e 's/\\$//' "$work/$row.d" | tr ' ' '\n' | sed '/^$/d' >"$work/$row.headers"
  # Each header with its absolute path: one realpath for them all.
  xargs -d '\n' realpath -m -s <"$work/$row.headers" >"$work/$row.resolved" ||
    fail "$row: the paths of the headers $(basename "$source_file") reaches cannot be resolved"
  read_text resolved_headers "$row: the headers $(basename "$source_file") reaches" \
    paste "$work/$row.headers" "$work/$row.resolved"
  while IFS=$'\t' read -r header resolved; do
    [ "$header" = "$source_file" ] && continue
    [ -n "$own" ] && [ "${resolved%/*}" = "$own" ] && continue
    ok=no
    for prefix in "${allowed[@]}"; do
      case "$resolved" in "$prefix"*) ok=yes; break ;; esac
    done
    [ "$ok" = yes ] && continue
    # A header no folder has is listed as the include names it.
    grep -qxF -- "$header" "$api27/bionic-headers.txt" &&
      fail "$row: $(basename "$source_file") includes $header, which API 27's bionic has (api27/bionic-headers.txt) and glibc lacks: the check has no declarations of it, so it cannot judge the code that uses it. To let it, write its declarations from API 27's bionic at $header under platform/bionic/libc/include, where the C library view takes a header glibc lacks"
    fail "$row: $(basename "$source_file") includes $header, which is not in $whose include folders"
  done <<<"$resolved_headers"
}

# --- Stubs: shared objects of empty functions (and sized objects) -----------

assemble_stub() {
  local soname="$1" symbols="$2"
  "${lists[@]}" stub-assembly <"$symbols" >"$work/stubs/$soname.s" ||
    fail "stubs: $soname's assembly cannot be written from $(basename "$symbols")"
  clang-14 --target=armv7a-linux-androideabi27 -c "$work/stubs/$soname.s" -o "$work/stubs/$soname.o" ||
    fail "stubs: $soname's assembly does not assemble"
  "$lld" -shared -soname "$soname" "$work/stubs/$soname.o" -o "$work/stubs/$soname" ||
    fail "stubs: $soname does not link"
}

# A library as an API 27 device has it: the names of api27/LIST.txt. The one
# datum the library reaches, the stack guard, is an object.
#   list_stub SONAME LIST
list_stub() {
  local soname="$1" list="$api27/$2.txt"
  sed 's/^__stack_chk_guard$/__stack_chk_guard object 4/' "$list" >"$work/stubs/${soname%.so}.txt" ||
    fail "stubs: $soname's list $list cannot be read"
  assemble_stub "$soname" "$work/stubs/${soname%.so}.txt"
}

# libc++ with libc++abi in one library, as the platform ships its libc++.so
# and an app its libc++_shared.so: the dynamic symbols of Debian's armv7
# builds, in the ABI namespace given (Debian's is __1).
#   libcxx_stub SONAME NAMESPACE
libcxx_stub() {
  local soname="$1" namespace="$2" library
  for library in libc++ libc++abi; do
    "$readelf" -W --dyn-syms "$sysroot/usr/lib/llvm-14/lib/$library.so.1.0" >"$work/stubs/$library.dynsym" ||
      fail "stubs: the dynamic symbols of Debian's $library cannot be read"
  done
  "${lists[@]}" dynamic-symbols "$work/stubs/libc++.dynsym" "$work/stubs/libc++abi.dynsym" |
    "${lists[@]}" rename-namespace __1 "$namespace" >"$work/stubs/${soname%.so}.txt" ||
    fail "stubs: $soname's names cannot be read from Debian's libc++"
  assemble_stub "$soname" "$work/stubs/${soname%.so}.txt"
}

# The compiler's helpers (__aeabi_uidiv...), linked into each module from
# GCC's libgcc.a: Debian's armhf cross build of it.
libgcc="$(arm-linux-gnueabihf-gcc -print-libgcc-file-name)"

# Below API 29 clang emulates thread_local, and each module links the
# emulation's __emutls_get_address from the toolchain's runtime, as it does
# libgcc's helpers. Debian's armhf libgcc.a uses the ELF's own TLS and lacks
# it: emutls.c stands in, an archive compiled against the C library view,
# whose calls link against the libc stub.
#   make_emutls_runtime TARGET
make_emutls_runtime() {
  clang-14 "--target=$1" -march=armv7-a -mfloat-abi=softfp -mthumb -O2 -fPIC -nostdinc \
    -isystem "$(clang-14 -print-resource-dir)/include" -isystem "$work/libc" \
    -Wall -Werror -c "$here/emutls.c" -o "$work/stubs/emutls.o" || fail "stubs: emutls.c does not compile"
  llvm-ar-14 rcs "$work/stubs/libemutls.a" "$work/stubs/emutls.o" || fail "stubs: libemutls.a cannot be archived"
  emutls="$work/stubs/libemutls.a"
}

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
  read_text exports "$row: what libLumivar.so exports" "$nm" -D --defined-only --format=just-symbols "$work/libLumivar.so"
  exports="$(sort <<<"$exports" | tr '\n' ' ')"
  expected="$(printf '%s\n' "${four_functions[@]}" | tr '\n' ' ')"
  [ "$exports" = "$expected" ] || fail "$row: libLumivar.so exports [$exports], not exactly [$expected]"
  echo "$row: exports: $exports"
}

# What the library imports, each with the stub that has it, in link order:
# "SONAME NAME" lines in $work/imports.txt, printed by library.
#   list_imports ROW SONAME...
list_imports() {
  local row="$1" soname libraries=(); shift
  for soname in "$@"; do libraries+=("$soname=$work/stubs/${soname%.so}.txt"); done
  "$nm" -D --undefined-only --format=just-symbols "$work/libLumivar.so" >"$work/undefined.txt" ||
    fail "$row: what libLumivar.so imports cannot be read"
  "${lists[@]}" imports-by-library "$work/undefined.txt" "${libraries[@]}" >"$work/imports.txt" ||
    fail "$row: libLumivar.so's imports cannot be matched with the libraries"
  for soname in "$@"; do
    grep -q "^$soname " "$work/imports.txt" &&
      echo "$row: imports from $soname: $(sed -n "s/^$soname //p" "$work/imports.txt" | tr '\n' ' ')"
  done
  return 0
}

# The NEEDED names, in order, one line each.
needed_libraries() {
  "$readelf" -d "$work/libLumivar.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

# Exceptions are on, and libc++'s inline code throws, so the imports cannot
# tell; each function is its own section, so the object can.
#   check_own_code_does_not_throw ROW OBJECT NAMESPACE
check_own_code_does_not_throw() {
  local row="$1" object="$2" namespace="$3" section sections
  read_lines sections "$row: the relocations of $(basename "$object")" throwing_sections "$object"
  for section in "${sections[@]}"; do
    case "$section" in
      .rel.text._ZNSt${#namespace}$namespace* | .rel.text._ZNKSt${#namespace}$namespace*) ;;  # libc++'s, inline
      *) fail "$row: $(basename "$source_file") throws, in $(echo "${section#.rel.text.}" | c++filt): the library's own code must not throw" ;;
    esac
  done
}

# Each section of OBJECT whose relocations call __cxa_throw.
throwing_sections() {
  "$readelf" -r "$1" | awk '/^Relocation section/ {gsub("\047", "", $3); section = $3} / __cxa_throw/ {print section}' |
    sort -u
}
