#!/usr/bin/python3
"""What the device check reads of our sources against API 27's toolchain:
Android 8.1's clang (clang-4053586) and its GoogleTest.

  unknown-warning-options LIST OPTION... each option that clang 5.0 does not know
  unknown-attributes LIST TREE FOLDERS -- SOURCE...
                                         each attribute our code uses (the sources and the
                                         headers of the tree they include, outside platform/)
                                         that clang 5.0 does not know for arm and the language,
                                         named as clang 5.0 normalizes it, and each it knows
                                         with an argument list it does not take (the list's
                                         clang5-attribute-arguments.txt beside it)
  our-files TREE FOLDERS -- SOURCE...    those sources and headers
  googletest-names AST_JSON HEADER...    the public names of a GoogleTest: its macros (from
                                         its headers) and its testing:: names (from the AST)
  api27-googletest-view LIST SOURCE OUT  SOURCE without its includes, under API 27's
                                         GoogleTest macros, each defined as itself
  googletest-missing LIST NAMES PREPROCESSED...
                                         each GoogleTest name a preprocessed view uses that
                                         API 27's GoogleTest lacks, with its line
"""
import os
import re
import sys

import platform_lists

fail = platform_lists.fail


def data_lines(path):
    """A list's names: a comment line is '#' alone or '# ...'; '#warnings' is a name."""
    for line in open(path):
        line = line.rstrip("\n")
        if line and line != "#" and not line.startswith("# "):
            yield line


# --- Warning options ----------------------------------------------------------

# -W spellings that are no group: the list's header names them.
NOT_GROUPS = ("", "error", "no-error", "everything", "no-everything", "system-headers",
              "no-system-headers", "fatal-errors", "no-rewrite-macros")
DRIVER_OPTIONS = re.compile(r"^(large-by-value-copy=\d+|larger-than=\d+|larger-than-\d+|format=0)$")


def warning_group(option):
    """The group an option names, or None for a -W spelling that is no group."""
    name = option[len("-W"):]
    if name in NOT_GROUPS or DRIVER_OPTIONS.match(name):
        return None
    for prefix in ("no-error=", "error=", "no-fatal-errors=", "fatal-errors=", "no-"):
        if name.startswith(prefix):
            return name[len(prefix):]
    return name


def is_known_warning(known, option):
    """Whether clang 5.0 knows the -W OPTION, KNOWN the list's names: a spelling that is no group is."""
    group = warning_group(option)
    # -Wframe-larger-than=N: the group is named with its '='.
    return group is None or group in known or ("=" in group and (group.split("=")[0] + "=") in known)


def unknown_warning_options(list_path, options):
    known = set(data_lines(list_path))
    unknown = []
    for option in options:
        if not is_known_warning(known, option) and option not in unknown:
            unknown.append(option)
    return unknown


# --- Our files ----------------------------------------------------------------


def blank_comments_and_literals(text, keep_quotes=False):
    """Comments and string and character literals as spaces, lines and offsets kept; with
    KEEP_QUOTES a literal keeps its first and last character, a quote, so that it still shows."""
    out, at, n = [], 0, len(text)
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'
                         r"(?<![\w'])'(?:\\.|[^'\\\n])+'", re.S)
    for match in pattern.finditer(text):
        out.append(text[at:match.start()])
        blank = re.sub(r"[^\n]", " ", match.group(0))
        if keep_quotes and not match.group(0).startswith("/"):
            quote = match.group(0)[-1]
            blank = quote + blank[1:-1] + quote
        out.append(blank)
        at = match.end()
    out.append(text[at:n])
    return "".join(out)


def our_files(tree, folders, sources):
    """The sources, and each header of the tree (outside platform/, the host's stand-ins, and
    build/) that they include, by a quoted include next to the includer or through FOLDERS."""
    # Paths as written, links not followed: a table row's tree copy links what it does not edit.
    tree = os.path.abspath(tree)
    excluded = [os.path.join(tree, name) + os.sep for name in ("platform", "build")]
    found, pending = [], [os.path.abspath(s) for s in sources]
    while pending:
        path = pending.pop(0)
        if path in found:
            continue
        found.append(path)
        for quote, name in re.findall(r'^\s*#\s*include\s*([<"])([^">]+)[">]', open(path).read(), re.M):
            places = ([os.path.dirname(path)] if quote == '"' else []) + folders
            for place in places:
                candidate = os.path.normpath(os.path.join(place, name))
                if os.path.isfile(candidate):
                    if candidate.startswith(tree + os.sep) and not any(candidate.startswith(e) for e in excluded):
                        pending.append(candidate)
                    break
    return found


def language(source):
    return "c" if source.endswith(".c") else "c++"


# --- Attributes -----------------------------------------------------------------

# clang5-attributes.txt's groups that armv7a-linux-androideabi has, by language.
ARM_GROUPS = {
    "c++": ("every target", "ARM only", "C++ only"),
    "c": ("every target", "ARM only", "C only"),
}


def attribute_spellings(list_path):
    """{spelling: group title} of the list, the title its '# ==' line (and '# --' under it)."""
    spellings, group, title = {}, "", ""
    for line in open(list_path):
        line = line.rstrip("\n")
        if line.startswith("# =="):
            group = title = line[len("# == "):].split(": ")[0]
        elif line.startswith("# --"):
            title = "%s, %s" % (group, line[len("# -- "):])
        elif line and not line.startswith("#"):
            spellings[line] = title
    return spellings


def balanced(text, at, opening, closing):
    """The end of the bracket that opens at text[at]."""
    depth = 0
    for index in range(at, len(text)):
        if text[index] == opening:
            depth += 1
        elif text[index] == closing:
            depth -= 1
            if depth == 0:
                return index
    return len(text) - 1


def top_level_spans(text, separator, offset=0):
    """(start, end) of each item between top-level separators."""
    spans, depth, start = [], 0, 0
    for index, char in enumerate(text):
        depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(char, 0)
        if char == separator and depth == 0:
            spans.append((offset + start, offset + index))
            start = index + 1
    return spans + [(offset + start, offset + len(text))]


def normalized(syntax, scope, name):
    """clang 5.0's normalizeAttrName: one leading and one trailing __ go, in __attribute__ and in
    [[gnu::...]] only; no scope is normalized (api27/clang5-attribute-normalization.txt)."""
    strips = syntax == "gnu" or (syntax == "cxx11" and scope == "gnu")
    if strips and len(name) >= 4 and name.startswith("__") and name.endswith("__"):
        return name[2:-2]
    return name


class Attribute:
    """One attribute as written: where, how (syntax, scope, name as written and as clang 5.0 looks it
    up) and its argument list (None: no parentheses; else the arguments' text, quotes kept)."""

    def __init__(self, offset, syntax, scope, name, arguments):
        self.offset, self.syntax, self.scope, self.written_name = offset, syntax, scope, name
        self.name = normalized(syntax, scope, name)
        self.arguments = arguments

    def spelling(self, name=None):
        name = self.name if name is None else name
        return "%s %s" % (self.syntax, "%s::%s" % (self.scope, name) if self.scope else name)

    def written(self):
        listed = "" if self.arguments is None else "(%s)" % ", ".join(self.arguments)
        if self.syntax == "gnu":
            return "__attribute__((%s%s))" % (self.written_name, listed)
        if self.syntax == "declspec":
            return "__declspec(%s%s)" % (self.written_name, listed)
        return "[[%s%s]]" % ("%s::%s" % (self.scope, self.written_name) if self.scope else self.written_name, listed)


def argument_list(text, original, at):
    """The arguments of the item whose name ends at AT: None without parentheses."""
    rest = text[at:]
    stripped = rest.lstrip()
    if not stripped.startswith("("):
        return None
    opening = at + len(rest) - len(stripped)
    closing = balanced(text, opening, "(", ")")
    inner = text[opening + 1:closing]
    if not inner.strip():
        return []
    return [original[start:end].strip() for start, end in top_level_spans(inner, ",", opening + 1)]


def attributes_in(text, original=None):
    """Each Attribute of the text (comments and literals blanked, quotes kept); ORIGINAL, the same
    text unblanked, gives the arguments as written."""
    original = text if original is None else original
    found = []
    for match in re.finditer(r"\[\[", text):
        end = text.find("]]", match.end())
        if end < 0:
            continue
        body_start, scope = match.end(), None
        using = re.match(r"\s*using\s+(\w+)\s*:", text[body_start:end])
        if using:
            scope, body_start = using.group(1), body_start + using.end()
        for start, stop in top_level_spans(text[body_start:end], ",", body_start):
            name = re.compile(r"\s*(\w+)(?:\s*::\s*(\w+))?").match(text, start, stop)
            if not name:
                continue
            ns, attr = (name.group(1), name.group(2)) if name.group(2) else (scope, name.group(1))
            found.append(Attribute(match.start(), "cxx11", ns, attr,
                                   argument_list(text[:stop], original, name.end())))
    for match in re.finditer(r"\b__attribute(?:__)?\s*\(", text):
        end = balanced(text, match.end() - 1, "(", ")")
        inner_start, inner_end = match.end(), end
        inner = text[inner_start:inner_end]
        if inner.strip().startswith("(") and inner.strip().endswith(")"):
            inner_start = inner_start + inner.index("(") + 1
            inner_end = inner_start + len(text[inner_start:inner_end].rstrip()) - 1
        for start, stop in top_level_spans(text[inner_start:inner_end], ",", inner_start):
            name = re.compile(r"\s*(\w+)").match(text, start, stop)
            if name:
                found.append(Attribute(match.start(), "gnu", None, name.group(1),
                                       argument_list(text[:stop], original, name.end())))
    for match in re.finditer(r"\b__declspec\s*\(", text):
        end = balanced(text, match.end() - 1, "(", ")")
        inner = re.sub(r"\([^()]*\)", " ", text[match.end():end])
        for attr in re.findall(r"\w+", inner):
            found.append(Attribute(match.start(), "declspec", None, attr, None))
    return found


# --- What each attribute takes ------------------------------------------------------------

# The standard [[x]] attributes that take no argument list at all, not even () (ParseDeclCXX.cpp's
# IsBuiltInOrStandardCXX11Attribute): "attribute 'x' cannot have an argument list".
STANDARD_WITHOUT_ARGUMENTS = ("cxx11 noreturn", "cxx11 carries_dependency", "cxx11 fallthrough",
                              "cxx11 clang::fallthrough", "cxx11 nodiscard", "cxx11 maybe_unused")
# Variadic arguments the handlers need at least one of (the list's notes); abi_tag needs one except
# on an inline namespace, which the text does not tell, so it is left out.
AT_LEAST_ONE = ("acquired_after", "acquired_before", "locks_excluded", "requires_capability",
                "requires_shared_capability", "exclusive_locks_required", "shared_locks_required",
                "callable_when", "no_sanitize", "suppress")


class Arguments:
    """One line of clang5-attribute-arguments.txt."""

    def __init__(self, text):
        words = text.split()
        self.custom, self.ignored = "[custom]" in words, "[ignored]" in words
        words = [w for w in words if w not in ("[custom]", "[ignored]")]
        self.text = " ".join(words)
        self.args = [] if words == ["none"] else [a for a in words if "!fake" not in a]
        self.enums = [re.search(r"\{(.*)\}", a).group(1).split("|") if "{" in a else None for a in self.args]

    def bounds(self, attribute):
        variadic = any("..." in a for a in self.args)
        required = len([a for a in self.args if "?" not in a.split("{")[0] and "..." not in a])
        most = None if variadic else len(self.args)
        if attribute.name == "deprecated" and attribute.syntax in ("cxx11", "declspec"):
            most = 1
        if attribute.name in AT_LEAST_ONE:
            required = max(required, 1)
        return required, most


def attribute_arguments(list_path):
    """{spelling: Arguments} of clang5-attribute-arguments.txt (its keyword and pragma lines left out)."""
    found = {}
    for line in open(list_path):
        words = line.split(None, 2)
        if line.startswith("#") or len(words) < 3 or words[0] in ("keyword", "pragma"):
            continue
        found["%s %s" % (words[0], words[1])] = Arguments(words[2])
    return found


def takes(arguments):
    if not arguments.args:
        return "takes no arguments"
    return "takes %s" % arguments.text


def argument_error(attribute, arguments):
    """What clang 5.0 says of this argument list, or None."""
    given, spelling = attribute.arguments, attribute.spelling()
    if arguments.ignored or given is None and not arguments.args:
        return None
    if spelling in STANDARD_WITHOUT_ARGUMENTS and given is not None:
        return "attribute '%s' cannot have an argument list" % attribute.name
    if given == [] and arguments.args and (attribute.syntax == "declspec" or
                                           (attribute.syntax == "cxx11" and attribute.scope is None)):
        return "parentheses must be omitted if '%s' attribute's argument list is empty" % attribute.name
    if arguments.custom:
        return None
    count = len(given or [])
    least, most = arguments.bounds(attribute)
    if not arguments.args and count:
        return "'%s' attribute takes no arguments" % attribute.name
    if count < least:
        return "'%s' attribute takes at least %d argument%s" % (attribute.name, least, "s" if least > 1 else "")
    if most is not None and count > most:
        return "'%s' attribute takes no more than %d argument%s" % (attribute.name, most, "s" if most > 1 else "")
    for argument, values in zip(given or [], arguments.enums):
        if values and values[0].startswith('"'):
            if re.fullmatch(r"\w+", argument):
                return "'%s' attribute requires a string" % attribute.name
            if argument.startswith('"') and argument not in values:
                return "'%s' attribute argument not supported: %s (a warning, an error under -Werror)" % (
                    attribute.name, argument.strip('"'))
    return None


def unknown_attributes(list_path, tree, folders, sources):
    """Each attribute clang 5.0 does not know for arm and the language, as 'unknown WRITTEN WHERE WHY',
    and each it knows with an argument list it does not take, as 'arguments WRITTEN WHERE WHY'."""
    spellings, lines = attribute_spellings(list_path), []
    arguments = attribute_arguments(os.path.join(os.path.dirname(list_path), "clang5-attribute-arguments.txt"))
    for source in sources:
        lang = language(source)
        for path in our_files(tree, folders, [source]):
            original = open(path).read()
            text = blank_comments_and_literals(original, keep_quotes=True)
            for attribute in sorted(attributes_in(text, original), key=lambda a: a.offset):
                where = "%s:%d" % (os.path.relpath(path, tree), text.count("\n", 0, attribute.offset) + 1)
                spelling = attribute.spelling()
                group = spellings.get(spelling)
                if group is not None and group.startswith(ARM_GROUPS[lang]):
                    error = argument_error(attribute, arguments[spelling]) if spelling in arguments else None
                    if error:
                        lines.append("arguments\t%s\t%s\t%s: clang 5.0's %s %s (api27/clang5-attribute-arguments.txt: "
                                     "'%s %s')" % (attribute.written(), where, error, attribute.name,
                                                   takes(arguments[spelling]), spelling, arguments[spelling].text))
                    continue
                listed = ("the list has %s only under '%s'" % (spelling, group) if group is not None
                          else "the list has no '%s'%s" % (spelling, normalization_note(attribute, spellings)))
                lines.append("unknown\t%s\t%s\t%s (%s)" % (attribute.written(), where, lang, listed))
    return sorted(set(lines), key=lines.index)


def normalization_note(attribute, spellings):
    """Why a spelling close to a known one is not that one in clang 5.0."""
    name = attribute.written_name
    if len(name) >= 4 and name.startswith("__") and name.endswith("__") and attribute.spelling(name[2:-2]) in spellings:
        return ("; clang 5.0 strips __ from a name only in __attribute__((__x__)) and [[gnu::__x__]], "
                "api27/clang5-attribute-normalization.txt")
    if attribute.scope and attribute.scope not in ("gnu", "clang"):
        return "; clang 5.0 takes the scopes gnu and clang only as written, api27/clang5-attribute-normalization.txt"
    return ""


# --- GoogleTest -----------------------------------------------------------------


def api27_googletest(list_path):
    """(macros, testing:: names, feature macros' values) of googletest-api27.txt."""
    macros, names, values = set(), set(), {}
    for line in open(list_path):
        if line.startswith("# Android configuration") or (values and line.startswith("# GTEST_")):
            values.update(re.findall(r"\b(GTEST_\w+) (\d+)\b", line))
    for line in data_lines(list_path):
        (names if line.startswith("testing::") else macros).add(line)
    return macros, names, values


DECLARATION_KINDS = ("CXXRecordDecl", "ClassTemplateDecl", "FunctionDecl", "FunctionTemplateDecl",
                     "CXXMethodDecl", "TypedefDecl", "TypeAliasDecl", "TypeAliasTemplateDecl",
                     "VarDecl", "FieldDecl", "EnumDecl", "EnumConstantDecl", "VarTemplateDecl")


def testing_names(nodes, scope, found, access="public"):
    """Public names of namespace testing, outside testing::internal, with their members. A
    class's members take their access from the AccessSpecDecl before them."""
    for node in nodes:
        if not isinstance(node, dict) or node.get("isImplicit"):
            continue
        kind, name = node.get("kind"), node.get("name")
        if kind == "AccessSpecDecl":
            access = node.get("access", access)
            continue
        if access == "private":
            continue
        if kind == "NamespaceDecl":
            if name in ("internal", "internal2") or (scope is None and name != "testing"):
                continue
            testing_names(node.get("inner", []), name if scope is None else scope + "::" + name, found)
        elif scope is None:
            continue
        elif kind in ("ClassTemplateDecl", "LinkageSpecDecl"):
            testing_names(node.get("inner", []), scope, found)
        elif kind in DECLARATION_KINDS and name:
            found.add(scope + "::" + name)
            if kind == "CXXRecordDecl":
                default = "private" if node.get("tagUsed") == "class" else "public"
                testing_names(node.get("inner", []), scope + "::" + name, found, default)


def googletest_names(ast_path, headers):
    """The AST is gtest.h's, dumped with -ast-dump-filter=testing."""
    names = set()
    for document in platform_lists.json_documents(ast_path):
        testing_names([document], None, names)
    for header in headers:
        for name in re.findall(r"^\s*#\s*define\s+(\w+)", open(header).read(), re.M):
            if not name.endswith("_") and not name.endswith("_H"):
                names.add(name)
    return sorted(names)


def api27_googletest_view(list_path, source, out):
    """Under API 27's GoogleTest a guard such as #ifndef INSTANTIATE_TEST_SUITE_P is taken; each
    API 27 macro defined as itself stays in the output to be read. The includes go: the view
    holds only what the source itself writes."""
    macros, _, values = api27_googletest(list_path)
    lines = ["#define %s %s" % (name, values.get(name, name)) for name in sorted(macros)]
    lines.append('#line 1 "%s"' % source)
    for line in open(source).read().split("\n"):
        lines.append("" if re.match(r"\s*#\s*(include|import)\b", line) else line)
    open(out, "w").write("\n".join(lines))


def distinctive(name):
    """A macro, or a compound name (SetUpTestSuite, test_suite_name): a single word (Init, swap,
    skipped) may as well be the test's own."""
    return re.fullmatch(r"[A-Z][A-Z0-9_]*|[A-Za-z]\w*?([a-z0-9][A-Z]|_[a-z])\w*", name) is not None \
        and not name.endswith("_")


def googletest_missing(list_path, names_path, views):
    """A name counts when it is a GoogleTest macro, a qualified testing:: name, or a member of a
    testing:: class, of the GoogleTest the host has; it is missing when API 27's list lacks it."""
    macros, names, _ = api27_googletest(list_path)
    known = macros | names | {"testing"}
    members = {name.split("::")[-1] for name in names}
    newer = {}
    for name in data_lines(names_path):
        last = name.split("::")[-1]
        if name not in known and last not in members and last not in macros and distinctive(last):
            newer.setdefault(last, name)
    lines = []
    for view in views:
        where, number = view, 0
        for line in open(view).read().split("\n"):
            marker = re.match(r'#\s*(\d+)\s+"([^"]*)"', line)
            if marker:
                number, where = int(marker.group(1)), marker.group(2)
                continue
            text = blank_comments_and_literals(line)
            for match in re.finditer(r"(?:::\s*)?\btesting((?:\s*::\s*\w+)+)", text):
                qualified = "testing" + re.sub(r"\s+", "", match.group(1))
                if qualified not in known:
                    lines.append("%s:%d\t%s" % (where, number, qualified))
            for identifier in re.findall(r"\b\w+\b", re.sub(r"(?:::\s*)?\btesting(?:\s*::\s*\w+)+", " ", text)):
                if identifier in newer:
                    named = identifier if newer[identifier] == identifier else "%s (%s)" % (identifier, newer[identifier])
                    lines.append("%s:%d\t%s" % (where, number, named))
            number += 1
    return sorted(set(lines), key=lines.index)


def split_at_dashes(args):
    index = args.index("--")
    return args[:index], args[index + 1:]


COMMANDS = {
    "unknown-warning-options": lambda args: unknown_warning_options(args[0], args[1:]),
    "unknown-attributes": lambda args: unknown_attributes(args[0], args[1], *split_at_dashes(args[2:])),
    "our-files": lambda args: our_files(args[0], *split_at_dashes(args[1:])),
    "googletest-names": lambda args: googletest_names(args[0], args[1:]),
    "api27-googletest-view": lambda args: api27_googletest_view(*args) or [],
    "googletest-missing": lambda args: googletest_missing(args[0], args[1], args[2:]),
}


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail(__doc__)
    platform_lists.broken_on_purpose("toolchain.py " + sys.argv[1])
    platform_lists.print_lines(COMMANDS[sys.argv[1]](sys.argv[2:]))
