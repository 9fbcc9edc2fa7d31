#!/usr/bin/python3
"""Android.bp read as Android 8.1's blueprint and soong read it, for an arm (armv7-a-neon, generic
cpu, 32-bit) device build of a platform module. The facts are api27/soong-8.1-cc-properties.txt,
api27/soong-8.1-flag-properties.txt, api27/soong-8.1-cflags.txt and api27/clang5-std-values.txt.

  check ANDROID_BP API27                 every property of every module: one 8.1 has for the
                                         module's type, with a value 8.1 accepts, and either
                                         applied by the check or refused as one it cannot judge;
                                         prints what each built module applies
  value ANDROID_BP API27 TYPE KEY        a value of the first module of TYPE as the check builds
                                         it (name, srcs, local_include_dirs, export_include_dirs,
                                         shared_libs, system_shared_libs, version_script,
                                         ld_options, no_undefined, libgcc, gtest), one a line
  flags ANDROID_BP API27 TYPE [STD]      that module's C++ compile flags in soong's order, one a
                                         line (folders not among them); STD in place of soong's
                                         default standard
  default-std API27                      soong's C++ standard for a module that sets none
  warning-options ANDROID_BP API27       every -W option of every module, in any block
  sources ANDROID_BP API27               "GTEST MODULE PATH" for each source of each built module
                                         (its srcs globs expanded), GTEST "gtest" where soong
                                         links GoogleTest into it (else "-")
  include-dirs ANDROID_BP API27          each built module's local and export include folders
"""
import os
import re
import sys

import platform_lists

fail = platform_lists.fail
SEVEN = ("cc_library_shared", "cc_library_static", "cc_library", "cc_test", "cc_benchmark", "cc_binary",
         "cc_defaults")
# What the check builds: the first module of each.
BUILT = ("cc_library_shared", "cc_test", "cc_benchmark")
EXECUTABLES = ("cc_test", "cc_benchmark", "cc_binary")
# The variant blocks an armv7-a-neon device with cpu variant "" applies, in order (a 32-bit device).
ARM_DEVICE_BLOCKS = ("arch.arm", "arch.arm.armv7_a_neon", "arch.arm.neon", "multilib.lib32", "target.android",
                     "target.android_arm", "target.android32")
# Lists whose variant-block entries go first (android:"variant_prepend").
VARIANT_PREPEND = ("include_dirs", "local_include_dirs", "whole_static_libs", "static_libs", "header_libs")
PLATFORM_SDK_VERSION = 27


class BpError(Exception):
    pass


# --- Blueprint's syntax -------------------------------------------------------------------------

TOKEN = re.compile(r'(?P<space>\s+|//[^\n]*|/\*.*?\*/)|(?P<string>"(?:[^"\\\n]|\\.)*")|(?P<raw>`[^`]*`)|'
                   r'(?P<ident>[A-Za-z_]\w*)|(?P<op>\+=|.)', re.S)


def tokens(text, path):
    """(kind, text, line, column) of each token, columns from 1, and the end's."""
    at, found = 0, []
    while at < len(text):
        match = TOKEN.match(text, at)
        if match is None:
            raise BpError("%s:%d: blueprint cannot read %r" % (path, text.count("\n", 0, at) + 1, text[at:at + 20]))
        if match.lastgroup != "space":
            found.append((match.lastgroup, match.group(0), text.count("\n", 0, at) + 1, at - text.rfind("\n", 0, at)))
        at = match.end()
    return found + [("end", "", text.count("\n") + 1, len(text) - text.rfind("\n") )]


def unquote(token):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), token[1:-1])


def token_name(token):
    """text/scanner's TokenString, as blueprint's messages name a token (it scans no numbers)."""
    kind, text = token[0], token[1]
    return {"string": "String", "raw": "RawString", "ident": "Ident", "end": "EOF"}.get(kind, '"%s"' % text[:1])


def kind_name(value):
    return {bool: "bool", str: "string", list: "list", dict: "map"}[type(value)]


class Assignment:
    """A top-level variable as blueprint's parser keeps it: its value, the value first assigned, both
    as blueprint prints them, and whether the file has used it since."""

    def __init__(self, name, where, assigner, value, shown):
        self.name, self.where, self.assigner = name, where, assigner
        self.value, self.shown, self.original = value, shown, shown
        self.referenced = False

    def __str__(self):
        return "%s@%s %s %s (%s) %s" % (self.name, self.where, self.assigner, self.shown, self.original,
                                        "true" if self.referenced else "false")


# What a top-level folder's Android.bp inherits from build/soong's root.bp (subdirs, optional_subdirs
# and build are taken out of a file's inherited scope before it is parsed).
INHERITED = {"subname": "Android.bp"}
READS_OTHER_FILES = ("subdirs", "optional_subdirs", "build")


class Parser:
    """Modules as (type, properties, line); a property map is {name: (value, line)}; a value is a str,
    bool, list or map. Variables (name = value, name += value) and + are resolved as 8.1's blueprint
    parser resolves them (api27/blueprint-8.1-variables.md), its first error raised as BpError with its
    text and position."""

    def __init__(self, path):
        self.path, self.name = path, os.path.basename(path)
        self.tokens, self.at, self.variables = tokens(open(path).read(), path), 0, {}

    def peek(self):
        return self.tokens[self.at]

    def position(self, token=None):
        token = token or self.peek()
        return "%s:%d:%d" % (self.name, token[2], token[3])

    def error(self, message, token=None):
        """At the scanner's position (the token not yet taken) unless a token is given."""
        raise BpError("%s: %s" % (self.position(token), message))

    def take(self, expected=None):
        token = self.tokens[self.at]
        if expected is not None and token[1] != expected:
            self.error('expected "%s", found %s' % (expected, token_name(token)))
        self.at += 1
        return token

    def modules(self):
        found = []
        while self.peek()[0] != "end":
            token = self.take()
            if token[0] != "ident":
                self.error("expected assignment or module definition, found %s" % token_name(token), token)
            following = self.peek()[1]
            if following in ("=", "+="):
                self.assignment(token[1], self.take())
            elif following == "{":
                found.append((token[1], self.map("{", "}", module=True), token[2]))
            else:
                self.error('expected "=" or "+=" or "{" or "(", found %s' % token_name(self.peek()))
        return found

    def assignment(self, name, equals):
        where, assigner = self.position(equals), equals[1]
        value, shown = self.expression()
        local = self.variables.get(name)
        if assigner == "=":
            if local is not None:
                self.error("variable already set, previous assignment: %s" % local)
            if name in INHERITED:
                self.error('variable already set in inherited scope, previous assignment: %s@build/soong\'s root.bp '
                           '= "%s"' % (name, INHERITED[name]))
            if name in READS_OTHER_FILES:
                if not (isinstance(value, list) and all(isinstance(v, str) for v in value)):
                    self.error('"%s" must be a list of strings' % name, equals)
                if value:
                    self.error("the check cannot judge %s: it reads this Android.bp alone, not the files %s names"
                               % (name, name), equals)
            self.variables[name] = Assignment(name, where, assigner, value, shown)
            return
        if local is None:
            self.error('modified %s variable "%s" with +=' % ("non-local" if name in INHERITED else "non-existent",
                                                              name))
        if local.referenced:
            self.error('modified variable "%s" with += after referencing' % name)
        local.value = self.plus(local.value, value)
        local.shown = "(%s + %s = %s)@%s" % (local.shown, shown, shown_value(local.value), where)

    def map(self, opening, closing, module=False):
        self.take(opening)
        found = {}
        while self.peek()[1] != closing:
            token = self.take()
            if token[0] != "ident":
                self.error("expected Ident, found %s" % token_name(token), token)
            if not (self.peek()[1] == ":" or (module and self.peek()[1] == "=")):
                self.error('expected ":", found %s' % token_name(self.peek()))
            self.take()
            if token[1] in found:
                raise BpError('%s:%d: property "%s" already defined' % (self.path, token[2], token[1]))
            found[token[1]] = (self.expression()[0], token[2])
            if self.peek()[1] != closing:
                self.take(",")
        self.take(closing)
        return found

    def expression(self):
        """(value, blueprint's print of it) of an expression: operands joined by +."""
        value, shown = self.operand()
        while self.peek()[1] == "+":
            plus = self.take()
            right, right_shown = self.operand()
            value = self.plus(value, right)
            shown = "(%s + %s = %s)@%s" % (shown, right_shown, shown_value(value), self.position(plus))
        return value, shown

    def plus(self, left, right):
        """evaluateOperator's +: strings and lists concatenated, maps merged (a key in both added)."""
        if type(left) is not type(right):
            self.error("mismatched type in operator +: %s != %s" % (kind_name(left), kind_name(right)))
        if isinstance(left, bool):
            self.error("operator + not supported on type bool")
        if isinstance(left, dict):
            merged = dict(left)
            for key, (item, line) in right.items():
                merged[key] = (self.plus(merged[key][0], item), line) if key in merged else (item, line)
            return merged
        return left + right

    def operand(self):
        token = self.peek()
        kind, text = token[0], token[1]
        at = self.position(token)
        if kind == "string":
            self.take()
            return unquote(text), '"%s"@%s' % (unquote(text), at)
        if text in ("true", "false"):
            self.take()
            return text == "true", "%s@%s" % (text, at)
        if kind == "ident":
            self.take()
            if text not in self.variables:
                self.error('variable "%s" is not set' % text, token)
            variable = self.variables[text]
            variable.referenced = True
            return variable.value, "%s = %s" % (text, variable.shown)
        if text == "[":
            self.take()
            items, shown = [], []
            while self.peek()[1] != "]":
                item, item_shown = self.expression()
                if not isinstance(item, str):
                    self.error("Expected string in list, found %s" % kind_name(item))
                items.append(item)
                shown.append(item_shown)
                if self.peek()[1] != "]":
                    self.take(",")
            close = self.position(self.take("]"))
            return items, "@%s-%s[%s]" % (at, close, ", ".join(shown))
        if text == "{":
            value = self.map("{", "}")
            return value, "@%s-%s{%s}" % (at, self.position(self.tokens[self.at - 1]),
                                          ", ".join("%s: %s" % (k, shown_value(v)) for k, (v, _) in value.items()))
        self.error("expected bool, list, or string value; found %s" % token_name(token))


def shown_value(value):
    """A value as blueprint prints one it computed (no positions of its own)."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return '"%s"' % value
    if isinstance(value, list):
        return "[%s]" % ", ".join(shown_value(v) for v in value)
    return "{%s}" % ", ".join("%s: %s" % (k, shown_value(v)) for k, (v, _) in value.items())


# --- The facts ----------------------------------------------------------------------------------


def quoted(text, pattern):
    """The quoted values in what PATTERN's group matches."""
    match = re.search(pattern, text, re.S)
    return tuple(re.findall(r'"([^"]*)"', match.group(1))) if match else ()


def data_lines(path):
    for line in open(path):
        line = line.rstrip("\n")
        if line and not line.startswith("#"):
            yield line


class Facts:
    def __init__(self, api27):
        self.api27 = api27
        self.read_properties(os.path.join(api27, "soong-8.1-cc-properties.txt"))
        self.read_flag_properties(os.path.join(api27, "soong-8.1-flag-properties.txt"))
        self.read_cflags(os.path.join(api27, "soong-8.1-cflags.txt"))
        self.std = {}
        for line in data_lines(os.path.join(api27, "clang5-std-values.txt")):
            language, value = line.split()[:2]
            self.std.setdefault(language, []).append(value)

    def read_properties(self, path):
        """properties[type][path] and variant[type][path] = Go type; blocks; absent[name] = first tag."""
        self.properties = {t: {} for t in SEVEN}
        self.variant = {t: {} for t in SEVEN}
        self.blocks, self.absent = [], {}
        section, owners, absent_text = None, (), ""
        for line in open(path):
            line = line.rstrip("\n")
            header = re.match(r"# (==|--) (.*?)(?: -- in: (.*))?$", line)
            if header:
                title, members = header.group(2), header.group(3)
                if header.group(1) == "==":
                    section = ("variant" if title.startswith("Inside a variant block") else
                               "blocks" if title.startswith("Variant blocks") else
                               "absent" if title.startswith("Absent in 8.1") else
                               "properties" if members else None)
                if members:
                    owners = SEVEN if members.strip() == "all seven" else tuple(members.split())
                continue
            if section == "absent":
                if line.startswith("# Also"):
                    section = None
                elif not line.startswith("# ("):
                    absent_text += line[1:] if line.startswith("#   ") else "\n" + line[1:]
            if not line or line.startswith("#"):
                continue
            name, go_type = line.split()[:2]
            if section == "blocks":
                self.blocks.append(name)
            elif section == "properties":
                for owner in owners:
                    self.properties[owner][name] = go_type
            elif section == "variant":
                for owner in owners:
                    self.variant[owner][name[len("<variant>."):]] = go_type
        absent_text = re.sub(r"\([^)]*\)", "", absent_text)
        for names, tag in re.findall(r"([^:\n]+?):\s*(\d+\.\d+\.\d+_r\d+)", absent_text):
            for name in names.split(","):
                name = re.sub(r"\s*[({].*$", "", name).strip()
                if name:
                    self.absent.setdefault(name, tag)
        registered = re.search(r"# Module types: besides the seven, 8.1 registers(.*?)\n# [A-Z=]", open(path).read(), re.S)
        if registered is None or not self.blocks or not self.absent:
            fail("%s: not read as the check expects it" % path)
        named = registered.group(1).replace("shared/static", "shared cc_prebuilt_library_static")
        self.other_types = [t for t in dict.fromkeys(re.findall(r"\b[a-z]\w*_\w+\*?", named)) if t not in SEVEN]

    def other_type(self, module_type):
        """A module type of 8.1's soong besides the seven (ndk_prebuilt_* by its prefix)."""
        return any(module_type == t or (t.endswith("*") and module_type.startswith(t[:-1])) for t in self.other_types)

    def read_flag_properties(self, path):
        """ClangUnknownCflags, and the values 8.1's soong takes for its enumerated properties."""
        text = open(path).read()
        match = re.search(r"config\.ClangUnknownCflags:(.*?)\(exact matches\)", text, re.S)
        self.clang_unknown = set(re.sub(r"\n#", " ", match.group(1)).split()) if match else set()
        self.stl_values = quoted(text, r"# stl \(cc/stl.go begin\), device, no sdk_version: (.*?)\. Anything else")
        self.sdk_stl_values = quoted(text, r"# stl with sdk_version set \(device\): (.*?); else")
        self.instruction_sets = quoted(text, r"# instruction_set: arm (.*?);")
        self.multilib_values = quoted(text, r"compile_multilib \(android/arch.go decodeMultilib\): ([^;]*?); else")
        self.proto_types = quoted(text, r"# proto.type: (.*?) or unset")
        if not (self.clang_unknown and self.stl_values and self.sdk_stl_values and self.instruction_sets and
                self.multilib_values and self.proto_types):
            fail("%s: not read as the check expects it" % path)

    def ndk_libraries(self):
        """What an sdk_version module may link (api27/libraries-8.1.md): the NDK's prebuilt stubs and the
        ndk_library modules."""
        text = open(os.path.join(self.api27, "libraries-8.1.md")).read()
        prebuilt = re.search(r"ndkPrebuiltSharedLibs are rewritten to NDK stubs: (.*?)\. They", text)
        stubs = re.search(r"The `ndk_library` modules in the repos read are (.*?)\.\n", text)
        if prebuilt is None or stubs is None:
            fail("api27/libraries-8.1.md: no NDK library lists")
        return set(re.findall(r"\blib[\w+]+", prebuilt.group(1) + " " + stubs.group(1)))

    def read_cflags(self, path):
        """soong's own flags by group, as soong-8.1-cflags.txt has them in command-line order."""
        names = ("ArmClangThumbCflags", "ArmClangCflags", "CommonClangGlobalCflags", "DeviceClangGlobalCflags",
                 "ToolchainClangCflags", "CFlags", "CppFlags", "ConlyFlags", "NoOverrideClangGlobalCflags")
        groups, title, self.arm_cflags = {}, None, None
        for line in open(path):
            line = line.rstrip("\n")
            if line.startswith("#"):
                word = line[2:].split(" ")[0].rstrip(":,")
                if word in names:
                    title = word
                    groups.setdefault(title, [])
                    arm = re.search(r'"arm" gives (.*?) instead', line)
                    if arm:
                        self.arm_cflags = arm.group(1).split()
            elif line and title is not None:
                groups[title].append(line)
        self.cflag_groups = groups
        missing = [name for name in names if name not in groups]
        if missing or self.arm_cflags is None:
            fail("%s: no group %s, or no flags for instruction_set \"arm\"" % (path, missing))

    def soong_std(self, group):
        stds = [flag for flag in self.cflag_groups[group] if flag.startswith("-std=")]
        if len(stds) != 1:
            fail("api27/soong-8.1-cflags.txt: %s has %d -std= flags" % (group, len(stds)))
        return stds[0][len("-std="):]

    def global_cflags(self):
        """ArmClangCflags, CommonClangGlobalCflags, DeviceClangGlobalCflags and the toolchain's, less what
        names soong's own tree or is the check's to give (every folder is named)."""
        dropped = ("-fcolor-diagnostics", "-nostdlibinc")
        flags = []
        for group in ("ArmClangCflags", "CommonClangGlobalCflags", "DeviceClangGlobalCflags", "ToolchainClangCflags"):
            flags += [f for f in self.cflag_groups[group] if f not in dropped and not f.startswith("-fdebug-prefix-map")]
        return flags

    def common_cppflags(self):
        return [f for f in self.cflag_groups["CppFlags"]
                if not f.startswith("-std=") and f not in ("-fno-rtti", "-frtti", "-fvisibility-inlines-hidden")]

    def own_cflag(self, flag):
        if flag not in self.cflag_groups["CFlags"] + self.cflag_groups["CppFlags"]:
            fail("api27/soong-8.1-cflags.txt: soong's %s is not among its flags" % flag)
        return flag


# --- A module's properties ----------------------------------------------------------------------


def leaves(props, prefix=""):
    """(dotted path, value, line) of every non-map value."""
    for name, (value, line) in props.items():
        path = prefix + name
        if isinstance(value, dict):
            yield path, value, line, True
            yield from leaves(value, path + ".")
        else:
            yield path, value, line, False


GO_KINDS = {"[]string": "list", "string": "string", "*string": "string", "bool": "bool", "*bool": "bool"}


class Module:
    def __init__(self, module_type, props, line, bp_path):
        self.type, self.props, self.line, self.bp_path = module_type, props, line, bp_path
        name = props.get("name", ("", 0))[0]
        self.name = name if isinstance(name, str) else ""

    def where(self, line=None):
        return '%s:%d: module "%s" (%s)' % (os.path.basename(self.bp_path), line or self.line, self.name, self.type)


def block_of(facts, path):
    """The longest variant block that PATH is inside, and the path inside it."""
    best = None
    for block in facts.blocks:
        if path.startswith(block + ".") and (best is None or len(block) > len(best)):
            best = block
    return (best, path[len(best) + 1:]) if best else (None, path)


def property_type(facts, module_type, path):
    if path in facts.properties[module_type]:
        return facts.properties[module_type][path]
    block, inside = block_of(facts, path)
    if block is not None:
        return facts.variant[module_type].get(inside)
    return None


def is_known_map(facts, module_type, path):
    prefix = path + "."
    if path in facts.blocks or any(b.startswith(prefix) for b in facts.blocks):
        return True
    if any(p.startswith(prefix) for p in facts.properties[module_type]):
        return True
    block, inside = block_of(facts, path)
    return block is not None and any(p.startswith(inside + ".") for p in facts.variant[module_type])


def check_known(facts, module, errors):
    """Blueprint's unpacking: every property is one the module type has, with a value of its kind."""
    unknown = []
    for path, value, line, is_map in leaves(module.props):
        if any(path.startswith(prefix + ".") for prefix in unknown):
            continue
        go_type = None if is_map else property_type(facts, module.type, path)
        if (is_map and not is_known_map(facts, module.type, path)) or (not is_map and go_type is None):
            unknown.append(path)
            errors.append(unrecognized(facts, module, path, line))
        elif not is_map and (GO_KINDS[go_type] != kind_name(value) or
                             (go_type == "[]string" and not all(isinstance(i, str) for i in value))):
            errors.append('%s: can\'t assign %s value to %s property "%s"' %
                          (module.where(line), kind_name(value), GO_KINDS[go_type], path))


def unrecognized(facts, module, path, line):
    last = path.split(".")[-1]
    later = facts.absent.get(path) or facts.absent.get(last)
    note = ": 8.1's soong lacks it (android-%s's has it)" % later if later else ""
    return '%s: unrecognized property "%s", as 8.1\'s blueprint stops%s (api27/soong-8.1-cc-properties.txt)' % (
        module.where(line), path, note)


def merge(facts, module_type, into, extra, variant):
    """EXTRA's flat {path: (value, line)} over INTO's, as blueprint's ExtendMatchingProperties applies a
    variant block (VARIANT) and PrependProperties a default (INTO the default's, EXTRA the module's):
    lists after (a variant block's variant_prepend ones before), pointers replaced, strings concatenated,
    plain bools or-ed."""
    for path, (value, line) in extra.items():
        go_type = property_type(facts, module_type, path) or ""
        if path not in into:
            into[path] = (value, line)
            continue
        old = into[path][0]
        if go_type == "[]string":
            into[path] = ((value + old) if variant and path.split(".")[-1] in VARIANT_PREPEND else (old + value), line)
        elif go_type.startswith("*"):
            into[path] = (value, line)
        elif go_type == "string":
            into[path] = (old + value, line)
        elif go_type == "bool":
            into[path] = (old or value, line)


def flat(props):
    return {path: (value, line) for path, value, line, is_map in leaves(props) if not is_map}


def with_defaults(facts, module, defaults, errors, seen=()):
    """The module's flat properties with each of its defaults prepended in turn, as soong applies them."""
    result = flat(module.props)
    names = result.pop("defaults", ([], 0))[0]
    for name in names:
        if name in seen or name not in defaults:
            errors.append('%s: depends on undefined module "%s" (defaults must name a cc_defaults of Android.bp)' %
                          (module.where(), name))
            continue
        into = with_defaults(facts, defaults[name], defaults, errors, seen + (name,))
        merge(facts, module.type, into, result, False)
        result = into
    return result


def arm_device(facts, module_type, props):
    """What an arm device build sees: the properties outside variant blocks, extended by each block it
    applies in soong's order; product_variables.platform_sdk_version last, its %d the SDK level."""
    base, blocks = {}, {b: {} for b in ARM_DEVICE_BLOCKS}
    for path, entry in props.items():
        block, inside = block_of(facts, path)
        if path in facts.properties[module_type] and not path.startswith(("arch.", "multilib.")) and \
                (block is None or path in ("target.android.compile_multilib", "target.host.compile_multilib")):
            base[path] = entry
        elif block in blocks:
            blocks[block][inside] = entry
    for block in ARM_DEVICE_BLOCKS:
        merge(facts, module_type, base, blocks[block], True)
    for kind in ("cflags", "asflags"):
        variable = base.pop("product_variables.platform_sdk_version." + kind, None)
        if variable is not None:
            filled = [entry.replace("%d", str(PLATFORM_SDK_VERSION)) for entry in variable[0]]
            merge(facts, module_type, base, {kind: (filled, variable[1])}, True)
    return base


# --- Judging each property ------------------------------------------------------------------------

NO_EFFECT = {
    "name": "", "defaults": "", "tags": "no effect in soong", "owner": "", "required": "", "init_rc": "",
    "logtags": "", "data": "", "test_suites": "", "relative_install_path": "", "stem": "", "suffix": "",
    "symlinks": "", "symlink_preferred_arch": "", "no_named_install_directory": "", "host_supported": "",
    "test_per_src": "one binary per source, the same flags",
    "vendor_available": "a vendor variant only when the product sets BOARD_VNDK_VERSION",
    "vendor": "the install partition", "proprietary": "the install partition",
    "vndk.enabled": "the VNDK's install", "vndk.support_system_process": "the VNDK's install",
    "target.vendor.srcs": "the vendor variant only", "target.vendor.exclude_srcs": "the vendor variant only",
    "target.vendor.cflags": "the vendor variant only", "target.vendor.exclude_shared_libs": "the vendor variant only",
    "target.vendor.export_include_dirs": "the vendor variant only",
    "debug.cflags": "8.1's soong never applies it", "no_pie": "8.1's soong never reads it (-pie always)",
    "tidy": "clang-tidy only", "tidy_flags": "clang-tidy only", "tidy_checks": "clang-tidy only",
    "native_coverage": "only with the NATIVE_COVERAGE build setting",
    "strip.none": "after the link", "strip.keep_symbols": "after the link", "pack_relocations": "after the link",
    "prefix_symbols": "after the link", "unique_host_soname": "host only", "host_ldlibs": "host only",
    "yaccflags": "bison only", "nocrt": "the check links no crt objects (bionic's are not packaged)",
    "group_static_libs": "no static libraries are linked",
    "sanitize.never": "", "sanitize.thread": "soong clears it on a 32-bit target",
    "sanitize.safestack": "soong clears it on a 32-bit target", "sanitize.cfi": "soong clears it on 32-bit arm",
    "enabled": "", "device_supported": "", "clang": "", "no_default_compiler_flags": "", "static_executable": "",
    "compile_multilib": "", "target.android.compile_multilib": "", "target.host.compile_multilib": "host only",
    "asflags": "assembly sources only", "clang_asflags": "assembly sources only",
    "conlyflags": "C sources only", "c_std": "C sources only",
    "proto.type": "", "proto.static": "", "proto.include_dirs": "", "proto.local_include_dirs": "",
    "proto.export_proto_headers": "", "aidl.include_dirs": "", "aidl.local_include_dirs": "",
    "aidl.export_aidl_headers": "", "renderscript.include_dirs": "", "renderscript.flags": "",
    "renderscript.target_api": "",
}
APPLIED = ("srcs", "cflags", "cppflags", "clang_cflags", "release.cflags", "cpp_std", "gnu_extensions", "rtti",
           "instruction_set", "local_include_dirs", "export_include_dirs", "shared_libs", "system_shared_libs",
           "ldflags", "version_script", "allow_undefined_symbols", "no_libgcc", "stl", "gtest", "shared.cflags",
           "shared.shared_libs", "sdk_version", "exclude_srcs")
# Set to anything but their empty value, the check cannot build as soong would.
UNJUDGEABLE = {
    "include_dirs": "it names folders of the platform's source tree, which the check does not have",
    "static_libs": "the check has no static library of another module", "whole_static_libs":
    "the check has no static library of another module", "header_libs": "the check has no header module",
    "shared.static_libs": "the check has no static library of another module",
    "shared.whole_static_libs": "the check has no static library of another module",
    "shared.srcs": "the check compiles one source per module", "generated_sources": "the check runs no genrule",
    "generated_headers": "the check runs no genrule", "export_generated_headers": "the check runs no genrule",
    "export_shared_lib_headers": "the check does not pass re-exported folders on to a module's dependents",
    "export_static_lib_headers": "the check does not pass re-exported folders on to a module's dependents",
    "export_header_lib_headers": "the check does not pass re-exported folders on to a module's dependents",
    "reexportedIncludeFlags": "it is soong's internal state, not meant to be set",
    "sanitize.address": "the check has no sanitizer runtime", "sanitize.undefined": "the check has no sanitizer runtime",
    "sanitize.misc_undefined": "the check has no sanitizer runtime", "sanitize.coverage": "the check has no sanitizer runtime",
    "sanitize.integer_overflow": "the check has no sanitizer runtime", "sanitize.recover": "the check has no sanitizer runtime",
    "sanitize.blacklist": "the check has no sanitizer runtime",
    "sanitize.diag.undefined": "the check has no sanitizer runtime", "sanitize.diag.cfi": "the check has no sanitizer runtime",
    "sanitize.diag.integer_overflow": "the check has no sanitizer runtime",
    "sanitize.diag.misc_undefined": "the check has no sanitizer runtime",
    "clang": "false builds with gcc 4.9, which the check does not have",
    "no_default_compiler_flags": "the check gives soong's defaults",
    "enabled": "false leaves the module unbuilt, which the check cannot judge its dependents by",
    "device_supported": "false leaves the module unbuilt for the device",
    "static_executable": "the check links dynamically against stubs; there is no static C library",
    "stl": "the check links the shared libc++ only",
    "shared.enabled": "false leaves the module unbuilt",
    "compile_multilib": "\"64\" builds nothing for a 32-bit arm device",
    "target.android.compile_multilib": "\"64\" builds nothing for a 32-bit arm device",
}
FLAG_PROPERTIES = ("cflags", "cppflags", "conlyflags", "asflags", "clang_cflags", "clang_asflags", "ldflags")
CHECKED_FLAG_LISTS = ("cflags", "cppflags", "conlyflags", "asflags", "release.cflags", "clang_cflags", "clang_asflags")
COMPILED = (".cpp", ".cc")
SOURCE_EXTENSIONS = (".c", ".cpp", ".cc", ".mm", ".S", ".s", ".asm", ".y", ".yy", ".l", ".ll", ".proto", ".aidl",
                     ".rs", ".fs")


def empty(value):
    return value in ("", [], False, None)


def unjudgeable(path, value):
    if path in ("clang", "enabled", "device_supported", "shared.enabled"):
        return value is False
    if path in ("no_default_compiler_flags", "static_executable"):
        return value is True
    if path not in UNJUDGEABLE or empty(value):
        return False
    if path == "stl":
        return value in ("libc++_static", "none")
    if path.endswith("compile_multilib"):
        return value == "64"
    return True


def flag_errors(path, entries):
    """cc/check.go's CheckBadCompilerFlags and CheckBadLinkerFlags."""
    found = []
    for flag in entries:
        if path == "ldflags":
            if not flag.startswith("-"):
                found.append("Flag `%s` must start with `-`" % flag)
            elif flag.startswith("-l"):
                found.append("Bad flag: `%s`, use shared_libs or host_ldlibs instead" % flag)
            elif flag.startswith("-L"):
                found.append("Bad flag: `%s` is not allowed" % flag)
            elif flag.startswith("-Wl,--version-script"):
                found.append("Bad flag: `%s`, use version_script instead" % flag)
            elif flag == "--coverage":
                found.append("Bad flag: `%s`, use native_coverage instead" % flag)
            elif " " in flag and not re.fullmatch(r"-z \S+", flag):
                found.append("Bad flag: `%s` is not an allowed multi-word flag" % flag)
            continue
        if not flag.startswith("-"):
            found.append("Flag `%s` must start with `-`" % flag)
        elif flag.startswith(("-I", "-isystem")):
            found.append("Bad flag `%s`, use local_include_dirs or include_dirs instead" % flag)
        elif flag == "-w":
            found.append("Illegal flag `%s`" % flag)
        elif flag == "--coverage":
            found.append("Bad flag: `%s`, use native_coverage instead" % flag)
        elif " " in flag and not re.fullmatch(r"-include [^/\s][^\s]*", flag) or flag.startswith("-include ../"):
            found.append("Bad flag: `%s` is not an allowed multi-word flag" % flag)
    return found


# --- srcs globs, as 8.1's soong expands them -------------------------------------------------------
# ExpandSources (android/module.go): an exclude_srcs entry equal to a srcs entry drops it; a srcs entry
# with * ? or [ is a glob of blueprint's pathtools (Glob, filepath.Match for each path element)
# relative to the module's folder, its matches less those an exclude_srcs pattern matches; any
# other entry is the path itself.


def is_glob(entry):
    return any(c in entry for c in "*?[")


def element_pattern(element):
    """filepath.Match's pattern of one path element as a regex: * and ? within the element, [...]
    with ^ for negation, \\ escaping the next character."""
    out, at = [], 0
    while at < len(element):
        char = element[at]
        if char == "*":
            out.append("[^/]*")
        elif char == "?":
            out.append("[^/]")
        elif char == "\\" and at + 1 < len(element):
            at += 1
            out.append(re.escape(element[at]))
        elif char == "[":
            end = element.find("]", at + 2)
            if end < 0:
                raise BpError("syntax error in pattern")
            inside = element[at + 1:end]
            out.append("[^" + inside[1:] + "]" if inside.startswith("^") else "[" + inside + "]")
            at = end
        else:
            out.append(re.escape(char))
        at += 1
    return re.compile("".join(out) + r"\Z")


def walk_all_dirs(folder):
    """pathtools' walkAllDirs: the folder and every folder below it, by filepath.Walk, which follows no
    link (a linked folder is not walked, nor counted) and skips no name."""
    if os.path.islink(folder) or not os.path.isdir(folder):
        return []
    found = [folder]
    for name in sorted(os.listdir(folder)):
        found += walk_all_dirs(os.path.join(folder, name))
    return found


def glob_paths(pattern):
    """pathtools.Glob: matches of PATTERN (an absolute path), ** standing for any folders."""
    if not is_glob(pattern):
        return [pattern] if os.path.lexists(pattern) else []
    folder, element = os.path.split(pattern)
    if element == "**":
        return walk_all_dirs(folder) if not is_glob(folder) else \
            [d for m in glob_paths(folder) for d in walk_all_dirs(m)]
    matcher = element_pattern(element)
    found = []
    for match in glob_paths(folder):
        if not os.path.isdir(match):
            continue
        names = sorted(n for n in os.listdir(match) if matcher.match(n))
        # pathtools leaves out a dot file unless the pattern's element begins with a dot.
        found += [os.path.join(match, n) for n in names if element.startswith(".") or not n.startswith(".")]
    return found


def path_matches(pattern, path):
    """pathtools.Match: PATTERN against PATH element by element, ** any number of them."""
    def match(parts, names):
        if not parts:
            return not names
        if parts[0] == "**":
            return any(match(parts[1:], names[at:]) for at in range(len(names) + 1))
        return bool(names) and element_pattern(parts[0]).match(names[0]) is not None and match(parts[1:], names[1:])
    return match(pattern.split("/"), path.split("/"))


def glob(module, entry, excludes):
    """An entry's matches, relative to the module's folder; a pattern pathtools refuses raises BpError
    with its message."""
    if entry.split("/").count("**") > 1:
        raise BpError("pattern contains multiple **")
    if entry.split("/")[-1] == "**":
        raise BpError("pattern ** as last path element")
    folder = os.path.dirname(os.path.abspath(module.bp_path))
    found = [os.path.relpath(path, folder) for path in glob_paths(os.path.join(folder, entry))]
    return [path for path in found if not any(path_matches(os.path.normpath(e), path) for e in excludes)]


def expanded_srcs(module, srcs, excludes):
    """(files, errors) of a srcs list as ExpandSources expands it."""
    files, errors = [], []
    for entry in srcs:
        if entry in excludes:
            continue
        if not is_glob(entry):
            files.append(entry)
            continue
        try:
            files += glob(module, entry, excludes)
        except BpError as error:
            errors.append("glob: %s: %s" % (entry, error))
    return files, errors


def folder_errors(module, path, entries, props):
    """android/paths.go: a module's paths stay in its folder and exist; srcs globs expanded first, and
    each file they give held to the same."""
    found, folder = [], os.path.dirname(os.path.abspath(module.bp_path))
    if path.endswith("srcs") and not path.endswith("exclude_srcs"):
        excludes = props.get(path[:-len("srcs")] + "exclude_srcs", ([], 0))[0]
        entries, found = expanded_srcs(module, entries, excludes if isinstance(excludes, list) else [])
        found = ["%s: %s" % (path, e) for e in found]
    for entry in entries:
        full = os.path.normpath(os.path.join(folder, entry))
        if not (full + os.sep).startswith(folder + os.sep) or "$" in entry:
            found.append('%s: Path is outside directory: %s' % (path, entry))
        elif path.endswith("exclude_srcs"):
            continue
        elif path.endswith("srcs"):
            extension = os.path.splitext(entry)[1]
            if extension not in SOURCE_EXTENSIONS:
                found.append("%s: File %s has unknown extension" % (path, entry))
            elif not os.path.exists(full):
                found.append("%s: source path %s does not exist" % (path, entry))
        elif not os.path.isdir(full):
            found.append("%s: source path %s does not exist" % (path, entry))
    return found


def value_errors(facts, module, path, value, props):
    """What 8.1's soong (or its clang, for a value soong passes on) stops at."""
    device = module.type != "cc_defaults"
    found = []
    if path in CHECKED_FLAG_LISTS or path == "ldflags":
        found += ["%s: %s" % (path, e) for e in flag_errors(path, value)]
    if path in ("srcs", "exclude_srcs", "local_include_dirs", "export_include_dirs") and device:
        found += folder_errors(module, path, value, props)
    if path == "instruction_set" and value not in facts.instruction_sets:
        found.append('instruction_set: %s is not a supported instruction set' % value)
    if path == "stl" and "sdk_version" in props:
        if value not in facts.sdk_stl_values:
            found.append('stl: "%s" is not a supported STL with sdk_version set' % value)
    elif path == "stl" and value not in facts.stl_values:
        found.append('stl: "%s" is not a supported STL (8.1\'s soong takes %s)' %
                     (value, ", ".join('"%s"' % v for v in facts.stl_values)))
    if path.endswith("compile_multilib") and value not in facts.multilib_values:
        found.append('compile_multilib must be "both", "first", "32", "64", or "prefer32" found "%s"' % value)
    if path == "proto.type" and value not in facts.proto_types:
        found.append('unknown proto type "%s"' % value)
    if path == "sanitize.all_undefined" and value:
        found.append("sanitize.all_undefined: ubsan is not yet supported on the device")
    if path in ("unexported_symbols_list", "force_symbols_not_weak_list", "force_symbols_weak_list") and value:
        found.append("%s: Only supported on Darwin" % path)
    if path == "system_shared_libs":
        if "libdl" in value and "libc" in value and value.index("libdl") < value.index("libc"):
            found.append("system_shared_libs: libdl must be after libc")
    if path == "shared_libs" and "libdl" in value:
        system = props.get("system_shared_libs", (["libc", "libm", "libdl"], 0))[0]
        if "libc" in system and "libdl" not in system:
            found.append("shared_libs: libdl must be in system_shared_libs, not shared_libs")
    for listed, by, what in (("export_shared_lib_headers", "shared_libs", "Shared library"),
                             ("export_static_lib_headers", "static_libs", "Static library"),
                             ("export_header_lib_headers", "header_libs", "Header library")):
        if path == listed:
            for name in value:
                if name not in props.get(by, ([], 0))[0]:
                    found.append("%s: %s not in %s: %s" % (listed, what, by, name))
    if path == "sanitize.coverage" and value and not props.get("sanitize.address", (False, 0))[0]:
        found.append('sanitize: Use of "coverage" also requires "address"')
    return found


def std_refusal(facts, std):
    if std in facts.std["c"] + facts.std["opencl"] + facts.std["cuda"]:
        return "clang 5.0 does not allow with C++ (api27/clang5-std-values.txt)"
    return "clang 5.0 does not know: error: invalid value '%s' in '-std=%s' (api27/clang5-std-values.txt)" % (std, std)


def cpp_std(facts, props):
    value = props.get("cpp_std", ("", 0))[0]
    std = {"": facts.soong_std("CppFlags"), "experimental": "gnu++1z"}.get(value, value)
    if props.get("gnu_extensions", (None, 0))[0] is False:
        std = std.replace("gnu", "c")
    return std


def judge(facts, module, props, built):
    """(errors, applied, no_effect) of one module as an arm device build sees it."""
    errors, applied, no_effect = [], [], []
    for path, (value, line) in props.items():
        where = module.where(line)
        for error in value_errors(facts, module, path, value, props):
            errors.append("%s: %s" % (where, error))
        if not built:
            continue
        if unjudgeable(path, value):
            errors.append("%s: the check cannot judge %s: %s, %s" % (where, path, shown(value), UNJUDGEABLE[path]))
        elif path in APPLIED:
            if path == "srcs":
                for source in expanded_srcs(module, value, get(props, "exclude_srcs", []))[0]:
                    if os.path.splitext(source)[1] not in COMPILED:
                        errors.append("%s: the check cannot judge srcs: %s: it compiles C++ sources (%s) only" %
                                      (where, source, ", ".join(COMPILED)))
            if path == "ldflags":
                for flag in value:
                    if not flag.startswith("-Wl,"):
                        errors.append("%s: the check cannot judge ldflags: %s: it links with ld.lld, which takes "
                                      "only what -Wl, passes on" % (where, flag))
            applied.append(path)
        elif path in NO_EFFECT:
            no_effect.append(path + (" (%s)" % NO_EFFECT[path] if NO_EFFECT[path] else ""))
        elif path.startswith("product_variables."):
            errors.append("%s: the check cannot judge %s: %s, it depends on the product's configuration" %
                          (where, path, shown(value)))
        elif path.startswith(("static.", "shared.")) and module.type == "cc_library_shared":
            no_effect.append(path + (" (no static variant)" if path.startswith("static.") else ""))
        elif path in UNJUDGEABLE or path.startswith("sanitize."):
            no_effect.append(path)
        else:
            errors.append("%s: the check cannot judge %s: %s, it does not know what 8.1's soong makes of it on an "
                          "arm device" % (where, path, shown(value)))
    return errors, applied, no_effect


# An sdk_version module's STLs: the NDK's libc++ (soong adds -std=c++11), or what the check has no
# headers of.
NDK_LIBCXX_STLS = ("c++_shared", "c++_static", "libc++", "libc++_static")


def sdk_level(value):
    """cc/ndk_library.go's normalizeNdkApiLevel: None for a value soong stops at."""
    if value == "current":
        return "__ANDROID_API_FUTURE__"
    if value == "minimum":
        return "9"
    return str(max(9, int(value))) if re.fullmatch(r"\d+", value) else None


def sdk_errors(facts, module, props, modules, defaults):
    """An sdk_version module is built against the NDK: its level as soong normalizes it, and soong 8.1's
    link type: it may link only NDK libraries and other sdk_version modules."""
    if "sdk_version" not in props:
        return []
    version, line = props["sdk_version"]
    if sdk_level(version) is None:
        return ['%s: sdk_version: API level must be an integer (is "%s")' % (module.where(line), version)]
    found = []
    ndk_built = facts.ndk_libraries() | {m.name for m in modules
                                         if "sdk_version" in with_defaults(facts, m, defaults, [])}
    for library in value(module, props, "shared_libs"):
        if library not in ndk_built:
            found.append('%s: depends on non-NDK-built library "%s": with sdk_version %s, 8.1\'s soong lets it link only '
                         'NDK libraries and sdk_version modules (api27/libraries-8.1.md)' % (module.where(line), library, version))
    stl = get(props, "stl", "")
    if stl in facts.sdk_stl_values and stl not in NDK_LIBCXX_STLS and stl != "none":
        found.append('%s: the check cannot judge sdk_version with stl: "%s" (%s): it has the NDK\'s libc++ only' % (
            module.where(line), stl, "ndk_system, the NDK's system STL" if stl == "" else "an NDK STL"))
    return found


def shown(value):
    return '"%s"' % value if isinstance(value, str) else str(value).replace("'", '"').replace("True", "true") \
        .replace("False", "false")


# --- Libraries ------------------------------------------------------------------------------------


class Libraries:
    """What api27/libraries-8.1.md says of the libraries an 8.1 module may name in shared_libs: the
    shared libraries of its table with whether every image ships them, the other shared libraries it
    names, and its header-only and static modules."""

    def __init__(self, api27):
        self.api27, self.path = api27, os.path.join(api27, "libraries-8.1.md")
        text = open(self.path).read()
        self.image = {}
        for names, image in re.findall(r"^\| (lib[^|]*?) \| [^|]* \| [^|]* \| ([^|]*?) \|", text, re.M):
            for name in re.sub(r"\s*\([^)]*\)", "", names).split(","):
                self.image[name.strip()] = image
        self.others = set(re.findall(r"\b(lib[A-Za-z0-9_+]+|android\.h[a-z]+\.[\w.]+@\d+\.\d+)", text)) - set(self.image)
        header_only = re.search(r"Header-only modules[^\n]*\n((?:- [^\n]*\n)+)", text)
        static = re.search(r"Static libraries users commonly meet: ([^\n]*)", text)
        if not self.image or header_only is None or static is None:
            fail("%s: not read as the check expects it" % self.path)
        self.not_shared = {name: "a header-only module" for name in re.findall(r"\b[\w+]+_headers\b|\bgl_headers\b",
                                                                               header_only.group(1))}
        self.not_shared.update({name: "a static library" for name in re.findall(r"\b(lib[\w+]+)", static.group(1))})

    def list_of(self, name):
        """The list of names the check makes a stub of the library from, or None."""
        for list_name in ("%s.platform.txt" % name, "%s.txt" % name):
            if os.path.exists(os.path.join(self.api27, list_name)):
                return list_name
        return None

    def error(self, module, name, own):
        """What 8.1's soong, or the check, says of NAME in MODULE's shared_libs (None: it links its stub)."""
        if name in own:
            return None
        where = 'in shared_libs: %s' % name
        if name in self.not_shared:
            return ('%s: dependency "%s" of "%s" missing variant: link:shared, as 8.1\'s blueprint stops: it is %s '
                    '(api27/libraries-8.1.md)' % (where, name, module.name, self.not_shared[name]))
        image = self.image.get(name)
        if image is not None and image != "not established" and self.list_of(name):
            return None
        if image is not None or name in self.others:
            shipped = ("whether every 8.1 image ships it is not established" if image in (None, "not established")
                       else "every 8.1 image ships it (%s)" % image)
            return ("%s: the check cannot judge it: 8.1 has %s (%s; api27/libraries-8.1.md), and the check has no "
                    "list of what it exports to make its stub of" % (where, name, shipped))
        return ('%s: "%s" depends on undefined module "%s", as 8.1\'s soong stops: api27/libraries-8.1.md names no '
                'such library of 8.1' % (where, module.name, name))


def library_errors(api27, effective):
    """Each built module's shared_libs, as 8.1's soong resolves them and the check can link them."""
    libraries, found = Libraries(api27), []
    own = {module.name for module, _ in effective.values()}
    for module, props in effective.values():
        for name in value(module, props, "shared_libs"):
            error = libraries.error(module, name, own)
            if error:
                line = props.get("shared_libs", props.get("shared.shared_libs", (None, module.line)))[1]
                found.append("%s: %s" % (module.where(line), error))
    return found


# --- The file ---------------------------------------------------------------------------------------


def read(bp_path, api27):
    facts = Facts(api27)
    try:
        parsed = Parser(bp_path).modules()
    except BpError as error:
        fail("soong: %s" % error)
    modules = [Module(t, p, line, bp_path) for t, p, line in parsed]
    return facts, modules


def built_modules(modules):
    """The first module of each type the check builds."""
    first = {}
    for module in modules:
        if module.type in BUILT and module.type not in first:
            first[module.type] = module
    return first


def judged(bp_path, api27):
    facts, modules = read(bp_path, api27)
    defaults = {m.name: m for m in modules if m.type == "cc_defaults"}
    built, errors, report, effective = built_modules(modules), [], [], {}
    for module in modules:
        if module.type not in SEVEN:
            errors.append('%s: %s' % (module.where(), (
                "a module type 8.1's soong has, which the check does not build: it cannot judge it"
                if facts.other_type(module.type) else
                "a module type api27/soong-8.1-cc-properties.txt does not have: the check cannot judge it")))
            continue
        known = len(errors)
        check_known(facts, module, errors)
        if len(errors) > known:
            continue  # blueprint stops before soong sees the module
        if not module.name:
            errors.append("%s: a module needs a name" % module.where())
        if module.type == "cc_defaults":
            judge(facts, module, flat(module.props), False)
            continue
        is_built = built.get(module.type) is module
        if not is_built:
            errors.append("%s: the check builds one cc_library_shared, one cc_test and one cc_benchmark; it cannot "
                          "judge this one" % module.where())
            continue
        props = arm_device(facts, module.type, with_defaults(facts, module, defaults, errors))
        found, applied, no_effect = judge(facts, module, props, True)
        errors += found + sdk_errors(facts, module, props, modules, defaults)
        effective[module.type] = (module, props)
        report.append("soong: %s (%s) compiles its C++ with -std=%s; applies %s; no effect on its arm device build: %s"
                      % (module.name, module.type, "c++11 (the NDK's libc++), at API level %s" %
                         sdk_level(get(props, "sdk_version", "")) if "sdk_version" in props and
                         sdk_level(props["sdk_version"][0]) else cpp_std(facts, props), ", ".join(applied),
                         ", ".join(no_effect) or "none"))
    return facts, errors, report, effective


def check(bp_path, api27):
    facts, errors, report, effective = judged(bp_path, api27)
    for module, props in effective.values():
        errors += std_errors(facts, module, props)
    errors += library_errors(api27, effective)
    if errors:
        for error in dict.fromkeys(errors):
            sys.stderr.write("error: soong: %s\n" % error)
        sys.exit(1)
    return report


def effective_modules(bp_path, api27):
    """(facts, effective) of a file the check has found no error in (soong.py check names them)."""
    facts, errors, _, effective = judged(bp_path, api27)
    if errors:
        fail("soong: %s has errors: the check names them" % bp_path)
    return facts, effective


def module_props(bp_path, api27, module_type):
    facts, effective = effective_modules(bp_path, api27)
    if module_type not in effective:
        fail("soong: %s has no %s" % (bp_path, module_type))
    return facts, effective[module_type][0], effective[module_type][1]


def get(props, path, default):
    return props.get(path, (default, 0))[0]


def value(module, props, key):
    if key == "name":
        return [module.name]
    if key == "srcs":
        return expanded_srcs(module, get(props, "srcs", []), get(props, "exclude_srcs", []))[0]
    if key in ("local_include_dirs", "export_include_dirs", "version_script"):
        found = get(props, key, [])
        return found if isinstance(found, list) else [found]
    if key == "shared_libs":
        return get(props, "shared_libs", []) + get(props, "shared.shared_libs", [])
    if key == "system_shared_libs":
        return get(props, "system_shared_libs", ["libc", "libm", "libdl"])
    if key == "ld_options":
        return [option for flag in get(props, "ldflags", []) for option in flag[len("-Wl,"):].split(",")]
    if key == "no_undefined":
        return [] if get(props, "allow_undefined_symbols", False) else ["--no-undefined", "-z", "defs"]
    if key == "libgcc":
        return [] if get(props, "no_libgcc", False) else ["libgcc"]
    if key == "gtest":
        return ["gtest"] if module.type == "cc_test" and get(props, "gtest", True) else []
    fail("soong: no value %s" % key)


def module_value(bp_path, api27, module_type, key):
    _, module, props = module_props(bp_path, api27, module_type)
    return value(module, props, key)


def split_entry(flag):
    """blueprint's NinjaAndShellEscape: an entry with a special character is quoted, one argument; one
    with spaces only splits at them."""
    if " " in flag and re.search(r"[^A-Za-z0-9_+\-=.,/ ]", flag) is None:
        return flag.split()
    return [flag]


def compile_flags(facts, module, props, std=None):
    """cc/builder.go's C++ command line, less folders: GlobalFlags, CFlags, CppFlags, then the flags no
    module overrides. Each flag with the property it comes from (soong's own: None)."""

    def listed(path, filtered=True):
        entries = [e for flag in get(props, path, []) for e in split_entry(flag)]
        return [(e, path) for e in entries if not (filtered and e in facts.clang_unknown)]

    def own(flags):
        return [(flag, None) for flag in flags]

    arm = get(props, "instruction_set", "") == "arm"
    sdk = get(props, "sdk_version", "")
    # An sdk_version module is the NDK's: its level from soong (GlobalFlags 5), no -std= of soong's,
    # the NDK's libc++ with its -std=c++11 (CppFlags 6) in place of the platform's.
    flags = own(["-D__ANDROID_API__=" + sdk_level(sdk)]) if sdk else []
    flags += own(facts.arm_cflags if arm else facts.cflag_groups["ArmClangThumbCflags"]) + own(facts.global_cflags())
    flags += listed("cflags") + listed("release.cflags") + listed("clang_cflags", False)
    flags += own([facts.own_cflag("-DANDROID_STRICT")])
    if module.type in EXECUTABLES:
        flags += own([facts.own_cflag("-fPIE")])
    else:
        flags += own([facts.own_cflag("-fPIC")]) + [(f, "shared.cflags") for f in get(props, "shared.cflags", [])]
    if value(module, props, "gtest"):
        flags += own(["-DGTEST_HAS_STD_STRING", "-DGTEST_OS_LINUX_ANDROID"])
    if not sdk:
        flags += own([facts.own_cflag("-D_USING_LIBCXX")])
        flags.append(("-std=" + (std or cpp_std(facts, props)), "cpp_std" if std is None else None))
    flags += own(facts.common_cppflags()) + listed("cppflags")
    flags += own(["-frtti" if get(props, "rtti", False) is True else facts.own_cflag("-fno-rtti")])
    flags += own([f for f in facts.cflag_groups["CppFlags"] if f == "-fvisibility-inlines-hidden"])
    if sdk and get(props, "stl", "") in NDK_LIBCXX_STLS:
        flags.append(("-std=c++11", "stl"))
    flags += own(facts.cflag_groups["NoOverrideClangGlobalCflags"])
    return [(flag, source) for flag, source in flags if flag != "-w"]


def std_errors(facts, module, props):
    """clang uses the last -std=; a C++ source needs a C++ standard clang 5.0 has."""
    if "sdk_version" in props and sdk_level(props["sdk_version"][0]) is None:
        return []  # soong stops at the level first
    stds = [(f, s) for f, s in compile_flags(facts, module, props) if f.startswith("-std=")]
    if not stds:
        return []  # clang 5.0's own default, gnu++98 (an sdk_version module the check refuses to judge)
    flag, source = stds[-1]
    std = flag[len("-std="):]
    if std in facts.std["c++"]:
        return []
    if source == "cpp_std":
        return ['%s: cpp_std: "%s" gives -std=%s, which %s' % (module.where(props["cpp_std"][1]),
                                                              get(props, "cpp_std", ""), std, std_refusal(facts, std))]
    return ["%s: %s: -std=%s comes after soong's own -std= (cpp_std's), so clang uses it, and %s" % (
        module.where(props[source][1]), source, std, std_refusal(facts, std))]


def module_flags(bp_path, api27, module_type, std=None):
    facts, module, props = module_props(bp_path, api27, module_type)
    return [flag for flag, _ in compile_flags(facts, module, props, std)]


def warning_options(bp_path, api27):
    """Every -W option of every module, in any block and any flag property (not -Wa, -Wl, -Wp, the
    assembler's, linker's and preprocessor's): an x86 block's too, as 8.1's clang sees it there."""
    _, modules = read(bp_path, api27)
    found = []
    for module in modules:
        for path, value, _, is_map in leaves(module.props):
            if not is_map and path.split(".")[-1] in FLAG_PROPERTIES and isinstance(value, list):
                found += [f for f in value if isinstance(f, str) and f.startswith("-W") and not re.match(r"-W[alp],", f)]
    return found


def sources(bp_path, api27):
    """"GTEST MODULE PATH" for each source of each built module as an arm device build expands its srcs,
    GTEST "gtest" where soong links GoogleTest into it (else "-"), PATH relative to the file's folder."""
    _, effective = effective_modules(bp_path, api27)
    return ["%s %s %s" % ("gtest" if value(module, props, "gtest") else "-", module.name, source)
            for module, props in effective.values() for source in value(module, props, "srcs")]


def include_dirs(bp_path, api27):
    """The local_include_dirs and export_include_dirs of each built module."""
    _, effective = effective_modules(bp_path, api27)
    return [folder for module, props in effective.values()
            for key in ("local_include_dirs", "export_include_dirs") for folder in value(module, props, key)]


def first_modules(bp_path):
    """{name: (type, test_suites)} of each module the check builds, its defaults applied; the facts are
    the api27 folder beside this file."""
    api27 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "api27")
    facts, modules = read(bp_path, api27)
    defaults = {m.name: m for m in modules if m.type == "cc_defaults"}
    found = {}
    for module in built_modules(modules).values():
        suites = get(with_defaults(facts, module, defaults, []), "test_suites", [])
        if module.name:
            found[module.name] = (module.type, [s for s in suites if isinstance(s, str)] if isinstance(suites, list) else [])
    return found


COMMANDS = {
    "check": lambda args: check(*args),
    "warning-options": lambda args: warning_options(*args),
    "sources": lambda args: sources(*args),
    "include-dirs": lambda args: include_dirs(*args),
    "value": lambda args: module_value(*args),
    "flags": lambda args: module_flags(*args),
    "default-std": lambda args: [Facts(args[0]).soong_std("CppFlags")],
}


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail(__doc__)
    platform_lists.broken_on_purpose("soong.py " + sys.argv[1])
    platform_lists.print_lines(COMMANDS[sys.argv[1]](sys.argv[2:]))
