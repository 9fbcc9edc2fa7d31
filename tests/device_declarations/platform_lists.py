#!/usr/bin/python3
"""What the device check reads from platform files, and the stubs it makes.

  header-symbols AST_JSON FOLDER...    mangled names of the out-of-line functions
                                       declared in headers under the folders
  dynamic-symbols READELF_OUTPUT...    a shared library's defined dynamic symbols
  rename-namespace FROM TO < SYMBOLS   the symbols with libc++'s std::FROM as std::TO
  stub-assembly < SYMBOLS              assembly defining each "name [object SIZE]"
  cmake-compile-flags COMMANDS SOURCE  the flags of SOURCE's compile in compile_commands.json
  cmake-link-items LINK_TXT            a link.txt's linker options and -l libraries
  edit-to-api27 WHICH IN OUT           a later platform header taken back to API 27
                                       (strong-pointer, errors, graphic-buffer)
  imports-by-library IMPORTS SONAME=LIST...
                                       each import with the library that has it
"""
import json
import os
import re
import shlex
import sys


def fail(message):
    sys.stderr.write("error: " + message + "\n")
    sys.exit(1)


def broken_on_purpose(reader):
    """The tables prove that a reader's failure fails the check: DEVICE_CHECK_BREAK naming the reader
    ("soong.py value") makes it raise, as a reader with a bug would."""
    if os.environ.get("DEVICE_CHECK_BREAK") == reader:
        raise RuntimeError("%s broken on purpose (DEVICE_CHECK_BREAK)" % reader)


def rename_namespace(lines, old, new):
    """libc++'s inline namespace in mangled names: std::__1 is St3__1."""
    old_mangled, new_mangled = "St%d%s" % (len(old), old), "St%d%s" % (len(new), new)
    return [line.replace(old_mangled, new_mangled) for line in lines]


def cmake_compile_flags(commands_path, source):
    """The compiler's arguments for one source, without the compiler, the
    source and the object."""
    for entry in json.load(open(commands_path)):
        if entry["file"] != source:
            continue
        words, flags, skip = shlex.split(entry["command"])[1:], [], False
        for word in words:
            if skip:
                skip = False
            elif word in ("-o", "-c"):
                skip = True
            else:
                flags.append(word)
        return flags
    fail("%s: no compile of %s" % (commands_path, source))


def cmake_link_items(link_path):
    """What the linker itself is given: -Xlinker and -Wl, options, and each
    -lNAME. The compiler driver's own flags and the objects are not."""
    words, items, index = shlex.split(open(link_path).read()), [], 0
    while index < len(words):
        word = words[index]
        if word == "-Xlinker":
            index += 1
            items.append(words[index])
        elif word.startswith("-Wl,"):
            items += word[len("-Wl,"):].split(",")
        elif word.startswith("-l"):
            items.append(word)
        elif word == "-shared":
            items.append(word)
        index += 1
    return items


FUNCTION_KINDS = ("FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl",
                  "CXXConversionDecl")
# Inside these, a function is a template's: instantiated where it is used.
TEMPLATE_KINDS = ("ClassTemplateDecl", "ClassTemplateSpecializationDecl",
                  "ClassTemplatePartialSpecializationDecl", "FunctionTemplateDecl")


def walk_declarations(node, state, in_template, found):
    """Clang's JSON names a location's file only when it changes, in document
    order; state carries the last one named."""
    if isinstance(node, dict):
        for key in ("loc", "range"):
            note_file(node.get(key), state)
        kind = node.get("kind")
        if kind in FUNCTION_KINDS and "mangledName" in node and not in_template:
            found.append((node["mangledName"], state["file"], node))
        inner_template = in_template or kind in TEMPLATE_KINDS
        for key, value in node.items():
            if key not in ("loc", "range"):
                walk_declarations(value, state, inner_template, found)
    elif isinstance(node, list):
        for item in node:
            walk_declarations(item, state, in_template, found)


def note_file(location, state):
    if not isinstance(location, dict):
        return
    for part in (location, location.get("spellingLoc"), location.get("expansionLoc"),
                 location.get("begin"), location.get("end")):
        if isinstance(part, dict):
            if "file" in part:
                state["file"] = part["file"]
            for inner in ("spellingLoc", "expansionLoc"):
                if isinstance(part.get(inner), dict) and "file" in part[inner]:
                    state["file"] = part[inner]["file"]


def has_body(node):
    return any(child.get("kind") == "CompoundStmt" for child in node.get("inner", []))


def json_documents(path):
    """A clang dump with -ast-dump-filter: one JSON document per declaration the filter matched."""
    text, at, decoder = open(path).read(), 0, json.JSONDecoder()
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            return
        document, at = decoder.raw_decode(text, at)
        yield document


def header_symbols(ast_path, folders):
    """A function counts when its headers declare it and define it nowhere,
    not inline, not deleted or defaulted, not pure."""
    functions = []
    for document in json_documents(ast_path):
        walk_declarations(document, {"file": None}, False, functions)
    defined = {name for name, _, node in functions if has_body(node) or node.get("inline")}
    found = set()
    for name, path, node in functions:
        if name in defined or not path or not any(path.startswith(f) for f in folders):
            continue
        if node.get("isImplicit") or node.get("explicitlyDeleted") or node.get("explicitlyDefaulted"):
            continue
        if node.get("pure"):
            continue
        found.add(name)
    return sorted(found)


def dynamic_symbols(paths):
    """From `readelf -W --dyn-syms`: defined, global or weak, default visibility."""
    symbols = {}
    for path in paths:
        for line in open(path):
            fields = line.split()
            if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
                continue
            _, _, size, kind, bind, visibility, index, name = fields[:8]
            if index == "UND" or bind not in ("GLOBAL", "WEAK") or visibility != "DEFAULT":
                continue
            name = name.split("@")[0]
            if kind == "OBJECT":
                symbols[name] = "%s object %d" % (name, int(size, 0))
            elif kind in ("FUNC", "IFUNC"):
                symbols.setdefault(name, name)
    return [symbols[name] for name in sorted(symbols)]


def stub_assembly(lines):
    out = ["\t.syntax unified", "\t.text"]
    for line in lines:
        fields = line.split()
        if not fields:
            continue
        name = fields[0]
        if len(fields) >= 3 and fields[1] == "object":
            out += ["\t.data", "\t.globl \"%s\"" % name, "\t.type \"%s\",%%object" % name,
                    "\t.size \"%s\",%s" % (name, fields[2]), "\"%s\":" % name,
                    "\t.space %s" % max(int(fields[2]), 1), "\t.text"]
        else:
            out += ["\t.globl \"%s\"" % name, "\t.type \"%s\",%%function" % name,
                    "\"%s\":" % name, "\tbx lr"]
    return out


# API 27's sp compares only through its members, against sp<T>, T*, sp<U>, U*
# and wp<U>: no free operator, none taking nullptr_t.
SP_MEMBER_COMPARISONS = r"""
    // Operators
#define COMPARE(_op_)                                           \
    inline bool operator _op_ (const sp<T>& o) const {          \
        return m_ptr _op_ o.m_ptr;                              \
    }                                                           \
    inline bool operator _op_ (const T* o) const {              \
        return m_ptr _op_ o;                                    \
    }                                                           \
    template<typename U>                                        \
    inline bool operator _op_ (const sp<U>& o) const {          \
        return m_ptr _op_ o.m_ptr;                              \
    }                                                           \
    template<typename U>                                        \
    inline bool operator _op_ (const U* o) const {              \
        return m_ptr _op_ o;                                    \
    }                                                           \
    template<typename U>                                        \
    inline bool operator _op_ (const wp<U>& o) const {          \
        return m_ptr _op_ o.m_ptr;                              \
    }

    COMPARE(==)
    COMPARE(!=)
    COMPARE(>)
    COMPARE(<)
    COMPARE(<=)
    COMPARE(>=)
#undef COMPARE

private:"""

# Each edit takes a later header back to API 27: (pattern, replacement, how
# many times it must match). An edit that no longer finds its text fails the
# check, or the check would quietly test a different header.
API27_EDITS = {
    # libutils' StrongPointer.h: the stack check and the conversion to bool
    # came later, and the comparisons became free functions.
    "strong-pointer": [
        (r"\n[ \t]*inline explicit operator bool \(\) const \{[^\n]*\}", "", 1),
        (r"\n[ \t]*check_not_on_stack\(other\);", "", 3),
        (r"\n[ \t]*static inline void check_not_on_stack\(const void\* ptr\);", "", 1),
        (r"\ntemplate <typename T>\nvoid sp<T>::check_not_on_stack\(const void\* ptr\) \{\n.*?\n\}\n", "", 1),
        (r"\n[ \t]*void sp_report_stack_pointer\(\);", "", 1),
        (r"\n[ \t]*// Punt these to the wp<> implementation\.\n.*?\n\nprivate:", SP_MEMBER_COMPARISONS, 1),
        (r"\n#define COMPARE_STRONG\(_op_\).*?\n#undef COMPARE_STRONG_FUNCTIONAL\n", "\n", 1),
    ],
    # libutils' Errors.h: statusToString came with Android 11.
    "errors": [
        (r"\n// Human readable name of error\nstd::string statusToString\(status_t status\);\n", "\n", 1),
    ],
    # libui's GraphicBuffer.h of Android 10: API 27's lock and lockAsync have
    # no outBytesPerPixel and outBytesPerStride, and there is no getBufferId.
    "graphic-buffer": [
        (r",\s*int32_t\* outBytesPerPixel = nullptr,\s*int32_t\* outBytesPerStride = nullptr\)", ")", 5),
        (r"\n[ \t]*int32_t getBufferId\(\) const \{[^\n]*\}", "", 1),
    ],
}


def edit_to_api27(which, source, target):
    text = open(source).read()
    for pattern, replacement, count in API27_EDITS[which]:
        text, made = re.subn(pattern, lambda _: replacement, text, flags=re.S)
        if made != count:
            fail("%s: expected %d of /%s/, found %d" % (source, count, pattern, made))
    open(target, "w").write(text)


def imports_by_library(imports_path, libraries):
    """Each import as "LIBRARY NAME", by the first library (SONAME=LIST, in
    link order) whose list has it; "- NAME" when none has."""
    owners = []
    for library in libraries:
        soname, _, path = library.partition("=")
        owners.append((soname, {line.split()[0] for line in open(path) if line.strip()}))
    lines = []
    for name in sorted(line.strip() for line in open(imports_path) if line.strip()):
        owner = next((soname for soname, names in owners if name in names), "-")
        lines.append("%s %s" % (owner, name))
    return lines


def print_lines(lines):
    sys.stdout.write("".join(line + "\n" for line in lines))


def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    command, args = argv[1], argv[2:]
    broken_on_purpose("platform_lists.py " + command)
    if command == "header-symbols":
        print_lines(header_symbols(args[0], args[1:]))
    elif command == "dynamic-symbols":
        print_lines(dynamic_symbols(args))
    elif command == "rename-namespace":
        print_lines(rename_namespace(sys.stdin.read().splitlines(), *args))
    elif command == "cmake-compile-flags":
        print_lines(cmake_compile_flags(*args))
    elif command == "cmake-link-items":
        print_lines(cmake_link_items(*args))
    elif command == "stub-assembly":
        print_lines(stub_assembly(sys.stdin.read().splitlines()))
    elif command == "edit-to-api27":
        edit_to_api27(*args)
    elif command == "imports-by-library":
        print_lines(imports_by_library(args[0], args[1:]))
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
