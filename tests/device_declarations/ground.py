#!/usr/bin/python3
"""The ground the device check compiles on, held to Android 8.1's: bionic's own declarations and
macros over glibc's headers, libc++ 14 kept to what 8.1's libc++ does, clang 5.0's warnings and
driver options. The facts are api27/bionic-8.1-cdefs.txt, api27/bionic-8.1-only-declarations.txt,
api27/libcxx-8.1.md, api27/clang5-enabled-warnings.txt, api27/clang5-driver-options.txt and
api27/clang5-warning-options.txt.

  bionic-view API27 GLIBC VIEW          writes into the C library view (VIEW, glibc's headers by
                                        bionic's names) what 8.1's bionic declares and glibc lacks
  libcxx-view API27 LIBCXX VIEW         a folder searched before libc++ 14's: its headers see no
                                        __BIONIC__ (they were built for glibc), no API 30 function
  libcxx-8.1-view API27 LIBCXX VIEW     a folder searched before that one: libc++ 14 as 8.1's
                                        libc++ behaves (none of 14's deprecations or removals
                                        8.1's lacks; its headers 8.1's lacks shown, 8.1's own
                                        refused as unjudged)
  libcxx-headers API27 VIEW TREE TREE-FILE
                                        each header libc++ 14 has and 8.1's lacks that one of our
                                        files includes (the compile's -H tree in TREE-FILE)
  where-included FILE NAME              FILE:LINE of FILE's include of <NAME>
  warning-flags API27 OPTION...         what the module's -W OPTIONs (in order) need after them for
                                        clang 14 to warn as clang 5.0 does, one a line
  pragmas API27 TREE FOLDERS -- SOURCE...
                                        each diagnostic pragma of our files naming a warning clang
                                        5.0 does not know
  driver-options ANDROID_BP API27       each flag property entry of the built modules that clang
                                        5.0's driver does not take
"""
import os
import re
import sys

import platform_lists
import soong
import toolchain

fail = platform_lists.fail

# --- bionic's declarations ---------------------------------------------------------------------

# What 8.1's <sys/cdefs.h> defines and glibc's lacks, written from bionic-8.1-cdefs.txt: each name
# with its definition for clang on 32-bit arm. FORTIFY holds under soong's -D_FORTIFY_SOURCE=2 -Os.
# Those glibc defines too (__always_inline, __wur, __bos, __warnattr, __P) keep glibc's: glibc's
# own headers depend on them.
FORTIFY = "defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0 && defined(__OPTIMIZE__) && __OPTIMIZE__ > 0"
CDEFS = [
    ("__BIONIC__", "", "1"),
    ("__strong_alias(alias, sym)", "", '__asm__(".global " #alias "\\n" #alias " = " #sym)'),
    ("__BIONIC_CAST(_k, _t, _v)", "defined(__cplusplus)", "(_k<_t>(_v))"),
    ("__BIONIC_CAST(_k, _t, _v)", "!defined(__cplusplus)", "((_t) (_v))"),
    ("___STRING(x)", "", "__STRING(x)"),
    ("___CONCAT(x, y)", "", "__CONCAT(x, y)"),
    ("__inline", "defined(__cplusplus)", "inline"),
    ("__dead", "", "__attribute__((__noreturn__))"),
    ("__noreturn", "", "__attribute__((__noreturn__))"),
    ("__mallocfunc", "", "__attribute__((__malloc__))"),
    ("__packed", "", "__attribute__((__packed__))"),
    ("__unused", "", "__attribute__((__unused__))"),
    ("__used", "", "__attribute__((__used__))"),
    ("__printflike(x, y)", "", "__attribute__((__format__(printf, x, y)))"),
    ("__scanflike(x, y)", "", "__attribute__((__format__(scanf, x, y)))"),
    ("__predict_true(exp)", "", "__builtin_expect((exp) != 0, 1)"),
    ("__predict_false(exp)", "", "__builtin_expect((exp) != 0, 0)"),
    ("__errorattr(msg)", "", "__attribute__((unavailable(msg)))"),
    ("__warnattr_real(msg)", "", "__attribute__((deprecated(msg)))"),
    ("__enable_if(cond, msg)", "", "__attribute__((enable_if(cond, msg)))"),
    ("__warnattr_strict(msg)", "", ""),
    ("__IDSTRING(_prefix, _s)", "", ""),
    ("__COPYRIGHT(_s)", "", ""),
    ("__FBSDID(_s)", "", ""),
    ("__RCSID(_s)", "", ""),
    ("__SCCSID(_s)", "", ""),
    ("__USE_BSD", "defined(_GNU_SOURCE) || defined(_BSD_SOURCE)", "1"),
    ("__RENAME_IF_FILE_OFFSET64(func)", "defined(_FILE_OFFSET_BITS) && _FILE_OFFSET_BITS == 64", "__RENAME(func)"),
    ("__RENAME_IF_FILE_OFFSET64(func)", "!(defined(_FILE_OFFSET_BITS) && _FILE_OFFSET_BITS == 64)", ""),
    ("__BIONIC_FORTIFY_UNKNOWN_SIZE", "", "((size_t) -1)"),
    ("__BIONIC_FORTIFY", FORTIFY, "1"),
    ("__bos_level", FORTIFY, "(_FORTIFY_SOURCE == 2)"),
    ("__bosn(s, n)", FORTIFY, "__builtin_object_size((s), (n))"),
    ("__pass_object_size_n(n)", FORTIFY, "__attribute__((pass_object_size(n)))"),
    ("__pass_object_size_n(n)", "!(%s)" % FORTIFY, ""),
    ("__call_bypassing_fortify(fn)", FORTIFY, "(&fn)"),
    # bionic's __always_inline is the attribute alone; glibc's, kept, adds __inline.
    ("__BIONIC_FORTIFY_INLINE", FORTIFY, "static __inline__ __attribute__((__always_inline__))"),
    ("__BIONIC_ERROR_FUNCTION_VISIBILITY", FORTIFY, "static"),
    ("__pass_object_size", "", "__pass_object_size_n(__bos_level)"),
    ("__pass_object_size0", "", "__pass_object_size_n(0)"),
    ("__overloadable", FORTIFY, "__attribute__((overloadable))"),
    ("__overloadable", "!(%s)" % FORTIFY, ""),
    ("__RENAME_CLANG(x)", FORTIFY, "__RENAME(x)"),
    ("__RENAME_CLANG(x)", "!(%s)" % FORTIFY, ""),
    ("__LIBC_HIDDEN__", "", '__attribute__((visibility("hidden")))'),
    ("__LIBC32_LEGACY_PUBLIC__", "", '__attribute__((visibility("default")))'),
    ("__RENAME(x)", "", "__asm__(#x)"),
    ("__size_mul_overflow(a, b, result)", "", "__builtin_umul_overflow(a, b, result)"),
    ("__unsafe_check_mul_overflow(x, y)", "", "((__SIZE_TYPE__)-1 / (x) < (y))"),
]
# Headers bionic has and glibc lacks that the view writes, with what their declarations need.
BIONIC_ONLY_INCLUDES = {
    "android/dlext.h": ["stdbool.h", "stddef.h", "stdint.h", "sys/types.h"],
    "android/set_abort_message.h": [],
    "sys/system_properties.h": ["stdbool.h", "stddef.h", "stdint.h", "time.h"],
    "sys/_system_properties.h": ["sys/system_properties.h"],
    "time64.h": ["stdint.h", "time.h"],
    "sys/capability.h": ["linux/capability.h"],
}
# Where the view reaches glibc's own copy of a header it replaces: a folder of the view, so that
# what a compile reaches stays under the folders it names.
GLIBC_IN_VIEW = "__glibc"
GENERATED_NOTE = "/* Generated by the device check from api27/%s: what Android 8.1's bionic declares here\n   that glibc's header lacks. Not a platform file. */\n"


def sections(path):
    """{section letter or number: [columns...]} of bionic-8.1-only-declarations.txt."""
    found, current = {}, None
    for line in open(path):
        header = re.match(r"## Section (\w+):", line)
        if header:
            current = header.group(1)
            found[current] = []
        elif current and line.strip() and not line.startswith("#"):
            found[current].append(line.rstrip("\n").split("\t"))
    if not all(s in found for s in ("1a", "1e", "1f", "2", "3")):
        fail("%s: not read as the check expects it (no sections 1a, 1e, 1f, 2, 3)" % path)
    return found


def cdefs_facts(path):
    """(names glibc lacks, api-level.h lines {name: value}, versioning.h lines {name(params): code})."""
    text = open(path).read()
    absent = re.search(r"# Defined by bionic and absent from glibc's sys/cdefs.h:(.*?)\n# Defined by both", text, re.S)
    levels = re.search(r"# == android/api-level.h.*?\n(.*?)\n# ==", text, re.S)
    versioning = re.search(r"# == android/versioning.h.*?\n(.*?)\n#   Use in", text, re.S)
    if not (absent and levels and versioning):
        fail("%s: not read as the check expects it" % path)
    names = re.sub(r"\n#", " ", absent.group(1)).replace("every __ANDROID_API*__ name; all of versioning.h;", "")
    names = [re.sub(r"\(C\+\+\)$", "", n.strip(".;")) for n in names.split() if n.strip(".;") and not n.startswith("(")]
    names = [n for n in names if n not in ("__BIONIC__", "and")] + ["__BIONIC__"]
    level_lines = {}
    for line in levels.group(1).split("\n"):
        match = re.match(r"(__ANDROID_API_\w*__): (?:\[[^\]]*\] )?(\d+)[.,]", line)
        if match:
            level_lines[match.group(1)] = match.group(2)
    versioning_lines = {}
    for line in versioning.group(1).split("\n"):
        match = re.match(r"(__[A-Z_0-9]+(?:\(\w+\))?): (__attribute__\(\(.*\)\))\.$", line)
        if match:
            versioning_lines[match.group(1)] = match.group(2)
    return names, level_lines, versioning_lines


def define(name, value, condition=""):
    """One macro, each definition under its condition and only where nothing defined it before."""
    bare = name.split("(")[0]
    lines = ["#if %s" % condition] if condition else []
    lines += ["#ifndef %s" % bare, "#define %s %s" % (name, value) if value else "#define %s" % name, "#endif"]
    return lines + (["#endif"] if condition else [])


def cdefs_header(names, typedefs, glibc):
    """NAMES: what 8.1's <sys/cdefs.h> defines and glibc's lacks; TYPEDEFS: section 3's rows."""
    defined = {name.split("(")[0] for name, _, _ in CDEFS}
    missing = [name for name in names if name not in defined]
    if missing:
        fail("api27/bionic-8.1-cdefs.txt: the C library view does not define %s, which 8.1's <sys/cdefs.h> has "
             "and glibc's lacks" % " ".join(missing))
    lines = [GENERATED_NOTE % "bionic-8.1-cdefs.txt", "#ifndef _SYS_CDEFS_H_", "#define _SYS_CDEFS_H_",
             "#include <%s/sys/cdefs.h>" % GLIBC_IN_VIEW]
    for name, condition, value in CDEFS:
        lines += define(name, value, condition)
    lines += scalar_typedefs(typedefs, glibc)
    lines += ["#include <android/api-level.h>", "#include <android/versioning.h>", "#endif"]
    return lines


SCALAR = re.compile(r"((un)?signed )?(char|short|int|long|long long)( int)?")


def scalar_typedefs(typedefs, glibc):
    """Section 3's typedefs that bionic makes a scalar and glibc defines only under its own
    '#ifndef __<name>_defined' guard (socklen_t, mode_t...): bionic's, ahead of every glibc header.
    glibc declares its functions with them or with its internal __<name> by value, so its headers
    read on; the others (an enum, a structure, one glibc defines unguarded) stay glibc's."""
    wanted = {row[0]: row[1] for row in typedefs if SCALAR.fullmatch(row[1])}
    guarded, found = {name: True for name in wanted}, set()
    for folder, subfolders, names in os.walk(glibc):
        subfolders[:] = [f for f in subfolders if f not in ("c++", "linux", "asm", "asm-generic")]
        for header in names:
            text = open(os.path.join(folder, header), errors="replace").read()
            for match in re.finditer(r"^[ \t]*typedef\b[^;{]*?\b(%s)\s*;" % "|".join(wanted), text, re.M):
                found.add(match.group(1))
                before = text[:match.start()].split("\n")[-4:]
                if not any("__%s_defined" % match.group(1) in line for line in before):
                    guarded[match.group(1)] = False
    lines = []
    for name, bionic in wanted.items():
        if guarded[name] and name in found:
            lines += ["#ifndef __%s_defined" % name, "typedef %s %s;" % (bionic, name), "#define __%s_defined" % name,
                      "#endif"]
    return lines


def api_level_header(levels):
    if "__ANDROID_API_FUTURE__" not in levels:
        fail("api27/bionic-8.1-cdefs.txt: no __ANDROID_API_FUTURE__ level")
    # No -D from soong and none from clang 5 for arm-linux-androideabi: a platform module gets the
    # future level here, once any header reaches <sys/cdefs.h>.
    lines = [GENERATED_NOTE % "bionic-8.1-cdefs.txt", "#ifndef ANDROID_API_LEVEL_H", "#define ANDROID_API_LEVEL_H",
             "#include <sys/cdefs.h>"]
    lines += define("__ANDROID_API_FUTURE__", levels.pop("__ANDROID_API_FUTURE__"))
    lines += define("__ANDROID_API__", "__ANDROID_API_FUTURE__")
    for name, value in levels.items():
        lines.append("#define %s %s" % (name, value))
    return lines + ["#endif"]


def versioning_header(versioning):
    lines = [GENERATED_NOTE % "bionic-8.1-cdefs.txt", "#ifndef ANDROID_VERSIONING_H", "#define ANDROID_VERSIONING_H"]
    for name, code in versioning.items():
        lines.append("#define %s %s" % (name, code))
    return lines + ["#endif"]


def declaration(prototype):
    """A prototype of the facts as C and C++ both take it: () is (void)."""
    prototype = re.sub(r"\(\)$", "(void)", prototype.strip())
    if not prototype.endswith(")") and not prototype.startswith("extern "):
        prototype = "extern " + prototype  # an object
    return prototype + ";"


def condition_of(note):
    """bionic declares some names in one language or mode only (the note column)."""
    if "only in: C++, C+_GNU_SOURCE" in note:
        return "defined(__USE_GNU)"
    if "only in: C++" in note:
        return "defined(__cplusplus)"
    if "only in: C," in note:
        return "!defined(__cplusplus)"
    return ""


def type_declaration(name, what):
    """A type name of section 1f as a declaration, or None where the facts do not say enough."""
    what = what.strip()
    if what.startswith(("struct ", "union ")):
        return "%s;" % what
    if not what.startswith("typedef of: "):
        return None
    target = what[len("typedef of: "):]
    pointer = re.fullmatch(r"(.*)\(\*\)(\(.*\))", target)
    if pointer:
        return "typedef %s(*%s)%s;" % (pointer.group(1), name, pointer.group(2))
    array = re.fullmatch(r"([\w\s\*]+)\[(\d+)\]", target)
    if array:
        return "typedef %s %s[%s];" % (array.group(1).strip(), name, array.group(2))
    if re.fullmatch(r"(const )?(struct |union )?[\w\s]+\**", target) and "enum" not in target:
        return "typedef %s %s;" % (target, name)
    return None


def macro_value_usable(value, names):
    """A value the view can define: a lone identifier is a rename, which holds only when the target
    is itself one of the facts' macros (bionic renames members and functions glibc names otherwise)."""
    value = value.strip()
    if re.fullmatch(r"[A-Za-z_][\w.]*", value):
        return value in names
    return "." not in re.sub(r"\d\.\d|\"[^\"]*\"", "", value)


def renamed_signatures(rows):
    """Section 2's names whose bionic signature changes what compiles: {header: [(name, prototype)]}."""
    found = {}
    for row in rows:
        if len(row) < 5 or not row[4].startswith(("breaks", "object")):
            continue
        header, name, bionic = row[0], row[1], row[2][len("bionic: "):]
        if not re.fullmatch(r"[\w\s\*]+\b%s\s*(\(.*\)|\[\])" % re.escape(name), bionic):
            continue  # described, not a prototype (basename)
        found.setdefault(header, []).append((name, bionic))
    return found


def bionic_view(api27, glibc, view):
    if not os.path.exists(os.path.join(view, GLIBC_IN_VIEW)):
        os.symlink(glibc, os.path.join(view, GLIBC_IN_VIEW))
    facts = sections(os.path.join(api27, "bionic-8.1-only-declarations.txt"))
    headers = {}

    def entry(header):
        return headers.setdefault(header, {"declarations": [], "macros": [], "types": [], "renamed": []})

    for row in facts["1a"]:
        entry(row[0])["declarations"].append((row[2], condition_of(row[4] if len(row) > 4 else "")))
    macro_names = {row[1] for row in facts["1e"]}
    for row in facts["1e"]:
        if row[0].startswith(("sys/cdefs.h", "android/")) or not macro_value_usable(row[2], macro_names):
            continue
        entry(row[0])["macros"].append((row[1], row[2]))
    typedefs = {row[0] for row in facts["3"]}
    for row in facts["1f"]:
        if row[1] in typedefs:
            continue  # glibc's typedef of the name stays (section 3: not judged)
        used = any(re.search(r"\b%s\b" % re.escape(row[1]), p) for p, _ in entry(row[0])["declarations"])
        declared = type_declaration(row[1], row[2])
        if declared and (used or not row[1].startswith("__")) and declared not in entry(row[0])["types"]:
            entry(row[0])["types"].append(declared)
    for header, names in renamed_signatures(facts["2"]).items():
        entry(header)["renamed"] += names
    for name in ("android/api-level.h", "android/versioning.h"):
        headers.pop(name, None)

    names, levels, versioning = cdefs_facts(os.path.join(api27, "bionic-8.1-cdefs.txt"))
    write(view, "sys/cdefs.h", cdefs_header(names, facts["3"], glibc))
    write(view, "android/api-level.h", api_level_header(levels))
    write(view, "android/versioning.h", versioning_header(versioning))
    for header, parts in sorted(headers.items()):
        glibc_has = os.path.exists(os.path.join(glibc, header))
        if not glibc_has and header not in BIONIC_ONLY_INCLUDES:
            continue  # a header of bionic's the view does not have: the header audit names it
        write(view, header, wrapper(header, parts, glibc if glibc_has else None))


def wrapper(header, parts, glibc):
    """glibc's header, its names bionic declares otherwise hidden under __glibc_ names while it is read,
    then bionic's declarations; or, for a header glibc lacks, bionic's declarations alone."""
    guard = "_LUMIVAR_BIONIC_" + re.sub(r"\W", "_", header).upper()
    lines = [GENERATED_NOTE % "bionic-8.1-only-declarations.txt"]
    if glibc:
        lines += ["#define %s __glibc_%s" % (name, name) for name, _ in parts["renamed"]]
        lines.append("#include <%s/%s>" % (GLIBC_IN_VIEW, header))
        lines += ["#undef %s" % name for name, _ in parts["renamed"]]
    lines += ["#ifndef %s" % guard, "#define %s" % guard, "#include <sys/cdefs.h>"]
    lines += ["#include <%s>" % name for name in BIONIC_ONLY_INCLUDES.get(header, []) if not glibc]
    lines += parts["types"] + ["__BEGIN_DECLS"]
    lines += [declaration(prototype) for _, prototype in parts["renamed"]]
    for prototype, condition in parts["declarations"]:
        lines += (["#if %s" % condition] if condition else []) + [declaration(prototype)] + \
            (["#endif"] if condition else [])
    lines.append("__END_DECLS")
    for name, value in parts["macros"]:
        lines += define(name, value)
    return lines + ["#endif"]


def write(view, header, lines):
    path = os.path.join(view, header)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.islink(path):
        os.unlink(path)
    open(path, "w").write("\n".join(lines) + "\n")


# --- libc++ ----------------------------------------------------------------------------------------

LIBCXX_NOTE = "/* Generated by the device check from api27/libcxx-8.1.md: libc++ 14's <%s> as 8.1's libc++\n   behaves. Not a platform file. */\n"


def libcxx_facts(api27):
    """(headers libc++ 14 has and 8.1's lacks: {name: why}, headers only 8.1's has)."""
    text = open(os.path.join(api27, "libcxx-8.1.md")).read()
    only14 = re.search(r"\n- Only libc\+\+ 14 has:\n(.*?)\n- Only 8\.1 has:(.*?)\n\n", text, re.S)
    if only14 is None:
        fail("api27/libcxx-8.1.md: not read as the check expects it")
    lacking = {}
    for bullet in re.split(r"\n  - ", only14.group(1)):
        for name in re.findall(r"`<([\w./]+)>`", bullet):
            if "Bionic's `<%s>` is found instead" % name in bullet or "`<%s>` as a libc++ wrapper" % name in bullet:
                continue
            lacking.setdefault(name, "unjudged" if "not established" in bullet else "lacks")
    return lacking, re.findall(r"`<(experimental/\w+)>`", only14.group(2))


def libcxx_view(api27, libcxx, view):
    """libc++ 14 was built for glibc and reads __BIONIC__ as bionic's own C library under it: its
    headers that test it read without it. At bionic's future level it selects pthread_cond_clockwait
    (API 30), which 8.1 lacks: not taken."""
    testing = sorted(os.path.relpath(os.path.join(folder, name), libcxx)
                     for folder, _, names in os.walk(libcxx) for name in names
                     if "__BIONIC__" in open(os.path.join(folder, name), errors="replace").read()
                     and not folder.startswith(os.path.join(libcxx, "__support")))
    if "__config" not in testing:
        fail("%s/__config: no __BIONIC__ test, not the libc++ 14 the check expects" % libcxx)
    for header in testing:
        lines = [LIBCXX_NOTE % header, "#include <features.h>", '#pragma push_macro("__BIONIC__")', "#undef __BIONIC__",
                 "#include_next <%s>" % header]
        if header == "__config":
            lines.append("#undef _LIBCPP_HAS_COND_CLOCKWAIT")
        lines.append('#pragma pop_macro("__BIONIC__")')
        write(view, header, lines)


def libcxx_81_view(api27, libcxx, view):
    """8.1's libc++ deprecates nothing and removes only auto_ptr and the unexpected functions, above
    C++14: 14's other deprecations and removals are off."""
    write(view, "__config", [LIBCXX_NOTE % "__config"] + define("_LIBCPP_DISABLE_DEPRECATION_WARNINGS", "") +
          define("_LIBCPP_ENABLE_CXX17_REMOVED_BINDERS", "") +
          define("_LIBCPP_ENABLE_CXX17_REMOVED_RANDOM_SHUFFLE", "") + ["#include_next <__config>"])
    lacking, only81 = libcxx_facts(api27)
    # Each header 8.1's lacks passes through a wrapper with no guard, so that a compile's -H tree
    # shows every include of it, with its includer (libc++ 14 includes <version> from most headers).
    for header in lacking:
        if header != "__config" and os.path.exists(os.path.join(libcxx, header)):
            write(view, header, [LIBCXX_NOTE % header, "#include_next <%s>" % header])
    for header in only81:
        write(view, header, ['#error "the check cannot judge code that includes <%s>: Android 8.1\'s libc++ has it, '
                             'libc++ 14 does not (api27/libcxx-8.1.md)"' % header])


def libcxx_headers(api27, view, tree, tree_path):
    """-H prints each header with one dot per level; a header's includer is the last one a level up.
    VIEW is the libc++ view, whose wrappers of the headers 8.1's libc++ lacks each include shows. An
    includer is ours when it is TREE's, outside its platform/ and build/ (the main source: no includer)."""
    lacking, _ = libcxx_facts(api27)
    tree = os.path.abspath(tree) + os.sep
    excluded = (tree + "platform" + os.sep, tree + "build" + os.sep)

    def ours(path):
        path = os.path.abspath(path)
        return path.startswith(tree) and not path.startswith(excluded)

    stack, found = [], []
    for line in open(tree_path):
        match = re.match(r"(\.+) (.*)$", line.rstrip("\n"))
        if not match:
            continue
        depth, path = len(match.group(1)), match.group(2)
        stack[depth - 1:] = [path]
        includer = stack[depth - 2] if depth > 1 else None
        name = os.path.relpath(os.path.normpath(path), view)
        if name in lacking and (includer is None or ours(includer)):
            found.append("%s\t%s\t%s" % (where_included(includer, name), name, lacking[name]))
    return sorted(set(found), key=found.index)


def where_included(includer, name):
    """FILE:LINE of the include of <NAME> in INCLUDER ("-" for the main source, its line the caller's to
    find), or the file alone where the include is spelled otherwise (a macro)."""
    if includer is None:
        return "-"
    pattern = re.compile(r"^\s*#\s*include\s*<%s>" % re.escape(name))
    for number, line in enumerate(open(includer, errors="replace"), 1):
        if pattern.match(line):
            return "%s:%d" % (includer, number)
    return includer


# --- clang 5.0's warnings ------------------------------------------------------------------------


def warnings_2c(api27):
    """Section 2c's names: -Wno- of each removes only warnings clang 14 has on and clang 5.0 has not."""
    text = open(os.path.join(api27, "clang5-enabled-warnings.txt")).read()
    match = re.search(r"# == Section 2c:.*?-Wno-<name> for these \d+ names.*?:\n(.*?)\n#   That leaves", text, re.S)
    if match is None:
        fail("api27/clang5-enabled-warnings.txt: no section 2c list")
    names = [name for line in match.group(1).split("\n") for name in line.lstrip("#").split()]
    if not names or any(not re.fullmatch(r"[a-z0-9+-]+", name) for name in names):
        fail("api27/clang5-enabled-warnings.txt: section 2c is not a list of warning names")
    return names


# clang 5.0 reports an unsigned value compared with 0 under -Wtautological-compare (on by default);
# clang 14 only under these (section 3a).
UNSIGNED_ZERO = ("-Wtautological-unsigned-zero-compare", "-Wtautological-unsigned-enum-zero-compare")


def clang5_group_on(options, group, default=True):
    """Whether clang 5.0 has GROUP on after OPTIONS, in order (the group itself, -Weverything, -Wno-everything)."""
    on = default
    for option in options:
        if option in ("-W" + group, "-Werror=" + group, "-Weverything"):
            on = True
        elif option in ("-Wno-" + group, "-Wno-everything"):
            on = False
    return on


def warning_flags(api27, options):
    flags = ["-Wno-" + name for name in warnings_2c(api27)]
    if clang5_group_on(options, "tautological-compare"):
        flags += UNSIGNED_ZERO
    return flags


PRAGMA = re.compile(r'^[ \t]*#[ \t]*pragma[ \t]+(clang|GCC)[ \t]+diagnostic[ \t]+(ignored|warning|error|fatal)'
                    r'[ \t]+"([^"\n]*)"', re.M)


# _Pragma("clang diagnostic ignored \"-Wx\""), found where the blanked text has _Pragma and read
# from the text as written.
OPERATOR = re.compile(r'_Pragma\s*\(\s*"\s*(clang|GCC)\s+diagnostic\s+(ignored|warning|error|fatal)\s+\\"([^"\\]*)\\"\s*"\s*\)')


def pragmas(api27, tree, folders, sources):
    """clang 5.0 warns 'unknown warning group' at a pragma naming a warning it lacks (an error under
    -Werror) and ignores the pragma."""
    known = set(toolchain.data_lines(os.path.join(api27, "clang5-warning-options.txt")))
    found = []
    for path in toolchain.our_files(tree, folders, sources):
        original = open(path).read()
        text = toolchain.blank_comments_and_literals(original, keep_quotes=True)
        named = [(m.start(3), m.group(1), m.group(2), original[m.start(3):m.end(3)], "#pragma %s diagnostic %s \"%s\"")
                 for m in PRAGMA.finditer(text)]
        for at in (m.start() for m in re.finditer(r"\b_Pragma\b", text)):
            match = OPERATOR.match(original, at)
            if match:
                named.append((match.start(3), match.group(1), match.group(2), match.group(3),
                              '_Pragma("%s diagnostic %s \\"%s\\"")'))
        for start, compiler, kind, option, form in sorted(named):
            if option.startswith("-W") and toolchain.is_known_warning(known, option):
                continue
            found.append("%s:%d\t%s" % (os.path.relpath(path, tree), text.count("\n", 0, start) + 1,
                                        form % (compiler, kind, option)))
    return found


# --- clang 5.0's driver options ------------------------------------------------------------------


def driver_options(api27):
    """{kind: {spelling}} of clang5-driver-options.txt: flag, joined, joined-or-separate, separate,
    rejected (recognized to be refused); clang-cl's are not the GCC driver's."""
    kinds = {"FLAGS": "flag", "JOINED:": "joined", "JOINED OR SEPARATE": "joined-or-separate",
             "SEPARATE:": "separate", "RECOGNIZED BUT REJECTED": "rejected", "CLANG-CL ONLY": None}
    found, kind = {k: set() for k in kinds.values() if k}, None
    for line in open(os.path.join(api27, "clang5-driver-options.txt")):
        line = line.rstrip("\n")
        header = re.match(r"# == ([A-Z -]+:?)", line)
        if header:
            kind = next((v for k, v in kinds.items() if header.group(1).strip().startswith(k)), kind)
            if header.group(1).startswith("CLANG-CL"):
                kind = None
            continue
        if not line or line.startswith("#") or kind is None:
            continue
        spelling = re.sub(r"  \[.*\]$", "", line).split(" | ")[0]
        if kind == "rejected":
            found[kind].add(re.split(r"[< ]", spelling)[0])
        elif kind == "separate":
            found[kind].add(spelling.split(" ")[0])
        elif kind == "flag":
            found[kind].add(spelling)
        else:
            found[kind].add(spelling.split("<")[0])
    if not all(found.values()):
        fail("api27/clang5-driver-options.txt: not read as the check expects it")
    return found


def unknown_driver_arguments(options, arguments):
    """(argument, clang 5.0's error) for each it does not take: the longest name that matches wins."""
    found, skip = [], False
    for argument in arguments:
        if skip or not argument.startswith("-"):
            skip = False
            continue
        matches = [(len(s), "take", False) for s in options["flag"] if s == argument]
        matches += [(len(s), "take", False) for s in options["joined"] if argument.startswith(s)]
        matches += [(len(s), "take", s == argument) for s in options["joined-or-separate"] if argument.startswith(s)]
        matches += [(len(s), "take", True) for s in options["separate"] if s == argument]
        matches += [(len(s), "rejected", False) for s in options["rejected"] if argument.startswith(s) and s != "--"]
        if not matches and argument.startswith("--"):
            found.append((argument, "unsupported option '%s'" % argument))  # the catch-all '--<value>'
            continue
        if not matches:
            found.append((argument, "unknown argument: '%s'" % argument))
            continue
        _, verdict, takes_next = max(matches)
        if verdict == "rejected":
            found.append((argument, "unsupported option '%s'" % argument))
        skip = takes_next
    return found


FLAG_PROPERTIES = ("cflags", "cppflags", "conlyflags", "asflags", "ldflags", "clang_cflags", "clang_asflags",
                   "release.cflags", "shared.cflags")


def driver_option_errors(bp_path, api27):
    _, _, _, effective = soong.judged(bp_path, api27)
    options, lines = driver_options(api27), []
    for module, props in effective.values():
        for prop in FLAG_PROPERTIES:
            value, line = props.get(prop, ([], 0))
            arguments = [a for entry in value for a in soong.split_entry(entry)]
            for argument, error in unknown_driver_arguments(options, arguments):
                lines.append('%s: %s: %s: clang 5.0\'s driver stops: error: %s (api27/clang5-driver-options.txt)' % (
                    module.where(line), prop, argument, error))
    return lines


COMMANDS = {
    "bionic-view": lambda args: bionic_view(*args) or [],
    "libcxx-view": lambda args: libcxx_view(*args) or [],
    "libcxx-8.1-view": lambda args: libcxx_81_view(*args) or [],
    "libcxx-headers": lambda args: libcxx_headers(*args),
    "where-included": lambda args: [where_included(*args)],
    "warning-flags": lambda args: warning_flags(args[0], args[1:]),
    "pragmas": lambda args: pragmas(args[0], args[1], *toolchain.split_at_dashes(args[2:])),
    "driver-options": lambda args: driver_option_errors(*args),
}


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail(__doc__)
    platform_lists.broken_on_purpose("ground.py " + sys.argv[1])
    platform_lists.print_lines(COMMANDS[sys.argv[1]](sys.argv[2:]))
