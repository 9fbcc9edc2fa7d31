#!/usr/bin/python3
"""The device test's tradefed config, AndroidTest.xml, as Android 8.1's
build packs it and its tradefed reads it.

  android_test_xml.py ANDROID_TEST_XML ANDROID_BP TRADEFED_OPTIONS

8.1's build copies a folder's AndroidTest.xml beside each module of the
folder that is in a test suite, as that module's config; tradefed's GTest
runner then runs <native-test-device-path>/<module-name> on the device. So
the config must be well-formed, use only classes and options 8.1's tradefed
has, each value one its type takes (TRADEFED_OPTIONS,
api27/tradefed-8.1-options.md), and push the test's binary to exactly the path the
runner runs, under the module's own name.
"""
import os
import re
import sys
import xml.parsers.expat

import platform_lists
import soong

ROW = "android-test-xml"
# What a tradefed config is made of: each element and the attributes it takes.
ATTRIBUTES = {
    "configuration": {"description"},
    "target_preparer": {"class"},
    "test": {"class"},
    "option": {"name", "value", "key"},
}
RUNNER = "com.android.tradefed.testtype.GTest"
PUSHER = "com.android.tradefed.targetprep.PushFilePreparer"


def fail(message):
    sys.stderr.write("error: %s: %s\n" % (ROW, message))
    sys.exit(1)


class Element:
    def __init__(self, tag, attributes, line):
        self.tag, self.attributes, self.line, self.children = tag, attributes, line, []


def parse(path):
    """The elements with their lines; expat's own message when the file is
    not well-formed XML."""
    root, stack = [], []
    parser = xml.parsers.expat.ParserCreate()

    def start(tag, attributes):
        element = Element(tag, attributes, parser.CurrentLineNumber)
        (stack[-1].children if stack else root).append(element)
        stack.append(element)

    parser.StartElementHandler = start
    parser.EndElementHandler = lambda _: stack.pop()
    try:
        with open(path, "rb") as file:
            parser.ParseFile(file)
    except xml.parsers.expat.ExpatError as error:
        fail("%s is not well-formed XML: %s" % (os.path.basename(path), error))
    return root[0]


# The element each class of the facts is written in; the configuration's own objects take the
# configuration's top-level options.
ELEMENTS = {RUNNER: "test", PUSHER: "target_preparer"}
CONFIGURATION_OBJECTS = ("com.android.tradefed.config.ConfigurationDescriptor",
                         "com.android.tradefed.command.CommandOptions")
OPTIONS = "api27/tradefed-8.1-options.md"


class Option:
    def __init__(self, name, java_type, time_value, default):
        self.name, self.java_type, self.time_value, self.default = name, java_type, time_value, default
        self.element_type = re.sub(r"^(List|Set|Collection)<(.*)>$", r"\2", java_type)
        self.is_map = "Map<" in java_type


def read_options(path):
    """({class: {option: Option}}, {class: alias}) of tradefed-8.1-options.md's tables."""
    classes, aliases, klass = {}, {}, None
    for line in open(path):
        heading = re.match(r"(?:## )?(com\.android\.tradefed\.[\w.]+) \((.*)\)", line)
        if heading:
            klass = heading.group(1)
            classes[klass] = {}
            alias = re.search(r'alias = "([^"]+)"', heading.group(2))
            if alias:
                aliases[klass] = alias.group(1)
            continue
        row = re.match(r"\| `([a-z0-9-]+)` \| ([^|]+?) \| ([^|]+?) \| ([^|]*?) \|$", line.strip())
        if klass and row:
            default = re.match(r"`([^`]*)`", row.group(4))
            classes[klass][row.group(1)] = Option(row.group(1), row.group(2).replace("\\", ""),
                                                 row.group(3).strip("*").startswith("yes"),
                                                 default.group(1) if default else None)
    if not all(classes.get(k) for k in list(ELEMENTS) + list(CONFIGURATION_OBJECTS)):
        fail("%s: not read as the check expects it (a table for each of %s)" %
             (path, ", ".join(list(ELEMENTS) + list(CONFIGURATION_OBJECTS))))
    return classes, aliases


TIME_VALUE = re.compile(r"(?:(\d+)d)?(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)?(?:(\d+)(?:ms)?)?", re.I)
INT_RANGES = {"byte": 7, "short": 15, "int": 31, "Integer": 31, "long": 63, "Long": 63}


def converts(option, value):
    """Whether OptionSetter's handler for the option's type takes VALUE."""
    kind = option.element_type
    if option.time_value:
        match = TIME_VALUE.fullmatch(re.sub(r"\s", "", value))
        if match is None:
            return False
        parts = [int(g or 0) for g in match.groups()]
        total = (((parts[0] * 24 + parts[1]) * 60 + parts[2]) * 60 + parts[3]) * 1000 + parts[4]
        return total < 2 ** 63
    if kind in ("boolean", "Boolean"):
        return value.lower() in ("true", "yes", "false", "no")
    if kind in INT_RANGES:
        bits = INT_RANGES[kind]
        return re.fullmatch(r"[+-]?\d+", value) is not None and -2 ** bits <= int(value) < 2 ** bits
    if kind in ("float", "double", "Float", "Double"):
        return re.fullmatch(r"\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[fFdD]?\s*", value) is not None
    return kind in ("String", "File") or option.is_map


def type_name(option):
    """The type OptionSetter names in its message: the field's simple type, a collection's element's."""
    return option.element_type


def check_attributes(name, element):
    if element.tag not in ATTRIBUTES:
        fail("%s:%d: <%s> is not an element of a tradefed config (%s)" %
             (name, element.line, element.tag, ", ".join(sorted(ATTRIBUTES))))
    extra = sorted(set(element.attributes) - ATTRIBUTES[element.tag])
    if extra:
        fail("%s:%d: <%s> takes no attribute %s" % (name, element.line, element.tag, ", ".join(extra)))


def check_value(name, child, option, written):
    """As Configuration.injectOptionValues sets it: a value the option's type cannot take, or a key
    where the option is no map, stops the config's load."""
    value, key = child.attributes["value"], child.attributes.get("key")
    if key is not None and not option.is_map:
        fail("%s:%d: option %s takes no key: 8.1's tradefed stops loading the config: Key not applicable when "
             "setting non-map field (%s is %s, %s)" % (name, child.line, option.name, option.name,
                                                        option.java_type, OPTIONS))
    if option.is_map and key is None:
        fail("%s:%d: option %s is a map (%s) and has no key: the check cannot judge it (%s)" %
             (name, child.line, option.name, option.java_type, OPTIONS))
    if not converts(option, value):
        fail("%s:%d: option %s is %s, which is %s in Android 8.1's tradefed%s (%s): it stops loading the config: "
             "Couldn't convert value '%s' to a %s for option '%s'" %
             (name, child.line, option.name, value, option.java_type, ", a time value" if option.time_value else "",
              OPTIONS, value, type_name(option), written))


def options_of(name, element, allowed, owner, instance):
    """The element's options as {name: [(value, line)]}, each name one the owner has in 8.1's tradefed
    and each value one its type takes; inside an element tradefed names an option
    <class>:<n>:<name>."""
    options = {}
    for child in element.children:
        check_attributes(name, child)
        if child.tag != "option":
            fail("%s:%d: <%s> inside <%s>: only options go there" % (name, child.line, child.tag, element.tag))
        option = child.attributes.get("name")
        written = "%s:%d:%s" % (owner, instance, option)
        if option not in allowed:
            fail("%s:%d: option %s is not one of Android 8.1's tradefed for %s (%s lists its %d): it stops loading "
                 "the config: Could not find option with name %s" % (name, child.line, option, owner, OPTIONS,
                                                                      len(allowed), written))
        if "value" not in child.attributes:
            fail("%s:%d: option %s has no value" % (name, child.line, option))
        check_value(name, child, allowed[option], written)
        options.setdefault(option, []).append((child.attributes["value"], child.line))
    return options


def configuration_option(name, child, classes, aliases, counts):
    """A top-level option, offered to every object of the configuration: each that has it (by its plain
    name, <class>:[<n>:]<name> or <alias>:[<n>:]<name>, and no-<name> for a boolean) must take its
    value. One no object of the facts has may be an object's the facts do not list."""
    written = child.attributes.get("name")
    if "value" not in child.attributes:
        fail("%s:%d: option %s has no value" % (name, child.line, written))
    found = []
    for klass, options in classes.items():
        if klass not in counts and klass not in CONFIGURATION_OBJECTS:
            continue
        for prefix in [""] + ["%s:" % p for p in (klass, aliases.get(klass)) if p] + \
                ["%s:%d:" % (p, n) for p in (klass, aliases.get(klass)) if p for n in range(1, counts.get(klass, 1) + 1)]:
            if not written.startswith(prefix):
                continue
            option = options.get(written[len(prefix):])
            if option is None and written[len(prefix):].startswith("no-"):
                option = options.get(written[len(prefix) + 3:])
                option = option if option and option.element_type in ("boolean", "Boolean") else None
            if option is not None:
                found.append(option)
                break
    if not found:
        fail("%s:%d: option %s is of none of the objects %s lists for the configuration's level (%s): 8.1 offers it "
             "to its other objects too (device options...), so the check cannot judge it" %
             (name, child.line, written, OPTIONS, ", ".join(sorted(counts) + list(CONFIGURATION_OBJECTS))))
    for option in found:
        check_value(name, child, option, written)


def read_config(name, root, classes, aliases):
    """The configuration's (class, options, line) parts, its top-level options checked against each."""
    if root.tag != "configuration":
        fail("%s: the root element is <%s>, not <configuration>" % (name, root.tag))
    check_attributes(name, root)
    own, parts, counts = [], [], {}
    for child in root.children:
        check_attributes(name, child)
        if child.tag == "option":
            own.append(child)
            continue
        if child.tag == "configuration":
            fail("%s:%d: a <configuration> inside the configuration" % (name, child.line))
        klass = child.attributes.get("class")
        if ELEMENTS.get(klass) != child.tag:
            known = sorted(k for k, element in ELEMENTS.items() if element == child.tag)
            fail("%s:%d: class %s is not one of Android 8.1's tradefed for a <%s> that %s has (%s)" %
                 (name, child.line, klass, child.tag, OPTIONS, ", ".join(known)))
        counts[klass] = counts.get(klass, 0) + 1
        parts.append((klass, options_of(name, child, classes[klass], klass, counts[klass]), child.line))
    for child in own:
        configuration_option(name, child, classes, aliases, counts)
    return parts


def modules_in_suites(android_bp):
    return {name: kind for name, (kind, suites) in soong.first_modules(android_bp).items() if suites}


def the_suite_module(android_bp):
    """The one module of Android.bp this config is packed with: the one in a
    test suite, which must be a cc_test."""
    in_suites = modules_in_suites(android_bp)
    if not in_suites:
        fail("AndroidTest.xml is beside Android.bp, but no module of it is in a test suite: 8.1 packs it with none")
    if len(in_suites) > 1:
        fail("%s are each in a test suite: 8.1 packs the folder's one AndroidTest.xml with each, as each one's "
             "config, and it runs only its module-name" % " and ".join(sorted(in_suites)))
    module, kind = next(iter(in_suites.items()))
    if kind != "cc_test":
        fail("%s, in a test suite, is a %s: the GTest runner runs a cc_test" % (module, kind))
    return module


def one_value(name, options, option, default, line):
    values = options.get(option, [])
    if len(values) > 1:
        fail("%s:%d: option %s given %d times" % (name, values[1][1], option, len(values)))
    if not values and default is None:
        fail("%s:%d: the GTest runner has no %s" % (name, line, option))
    return values[0][0] if values else default


def check(path, android_bp, tradefed_options):
    name = os.path.basename(path)
    if not os.path.exists(path):
        in_suites = modules_in_suites(android_bp)
        if in_suites:
            fail("%s in a test suite, but the folder has no AndroidTest.xml: 8.1 generates none, so the suite "
                 "would ship a program nothing runs" % " and ".join(sorted(in_suites)))
        print("%s: no module of Android.bp is in a test suite, and there is no AndroidTest.xml" % ROW)
        return
    classes, aliases = read_options(tradefed_options)
    parts = read_config(name, parse(path), classes, aliases)
    module = the_suite_module(android_bp)
    runners = [(options, line) for klass, options, line in parts if klass == RUNNER]
    if len(runners) != 1:
        fail("%s has %d GTest runners, not one" % (name, len(runners)))
    options, line = runners[0]
    module_name = one_value(name, options, "module-name", None, line)
    if module_name != module:
        fail("%s:%d: module-name is %s, not Android.bp's cc_test %s, the module device-tests packs this config with" %
             (name, options["module-name"][0][1], module_name, module))
    device_path = one_value(name, options, "native-test-device-path",
                            classes[RUNNER]["native-test-device-path"].default, line).rstrip("/")
    runs = "%s/%s" % (device_path, module_name)
    pushes = [push for klass, options, _ in parts if klass == PUSHER for push in options.get("push", [])]
    if not pushes:
        fail("%s: nothing pushes %s, and the GTest runner runs %s, which a device-tests device does not have" %
             (name, module, runs))
    for value, at in pushes:
        source, arrow, target = value.partition("->")
        if not arrow:
            fail("%s:%d: push %s is not <file>-><device path>" % (name, at, value))
        if source != module:
            fail("%s:%d: pushes %s, which is not the test's binary: build/make copies only %s (the module's name) "
                 "into testcases/%s/arm/" % (name, at, source, module, module))
        if target != runs:
            fail("%s:%d: pushes %s to %s, a path the GTest runner does not read: it runs "
                 "<native-test-device-path>/<module-name>, %s" % (name, at, source, target, runs))
    print("%s: %s is well-formed, uses only classes and options of Android 8.1's tradefed, and pushes %s to %s, "
          "which the GTest runner runs as %s: Android.bp's cc_test, the one module device-tests packs it with" %
          (ROW, name, module, runs, module))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        fail(__doc__)
    platform_lists.broken_on_purpose("android_test_xml.py")
    check(*sys.argv[1:])
