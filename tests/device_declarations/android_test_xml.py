#!/usr/bin/python3
"""The device test's tradefed config, AndroidTest.xml, as Android 8.1's
build packs it and its tradefed reads it.

  android_test_xml.py ANDROID_TEST_XML ANDROID_BP TRADEFED_LIST

8.1's build copies a folder's AndroidTest.xml beside each module of the
folder that is in a test suite, as that module's config; tradefed's GTest
runner then runs <native-test-device-path>/<module-name> on the device. So
the config must be well-formed, use only classes and options 8.1's tradefed
has (TRADEFED_LIST), and push the test's binary to exactly the path the
runner runs, under the module's own name.
"""
import os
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
    "option": {"name", "value"},
}
RUNNER = "com.android.tradefed.testtype.GTest"
PUSHER = "com.android.tradefed.targetprep.PushFilePreparer"
MODULE_TYPES = ("cc_test", "cc_benchmark", "cc_library_shared")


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


def read_tradefed_list(path):
    """{(element, class): {option: default or None}} of 8.1's tradefed."""
    known = {}
    for line in open(path):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        element, klass, option = fields[:3]
        known.setdefault((element, klass), {})[option] = fields[3] if len(fields) > 3 else None
    return known


def check_attributes(name, element):
    if element.tag not in ATTRIBUTES:
        fail("%s:%d: <%s> is not an element of a tradefed config (%s)" %
             (name, element.line, element.tag, ", ".join(sorted(ATTRIBUTES))))
    extra = sorted(set(element.attributes) - ATTRIBUTES[element.tag])
    if extra:
        fail("%s:%d: <%s> takes no attribute %s" % (name, element.line, element.tag, ", ".join(extra)))


def options_of(name, element, allowed, owner):
    """The element's options as {name: [(value, line)]}, each name one the
    owner has in 8.1's tradefed."""
    options = {}
    for child in element.children:
        check_attributes(name, child)
        if child.tag != "option":
            fail("%s:%d: <%s> inside <%s>: only options go there" % (name, child.line, child.tag, element.tag))
        option = child.attributes.get("name")
        if option not in allowed:
            fail("%s:%d: option %s is not one of Android 8.1's tradefed for %s that api27/tradefed-8.1-config.txt "
                 "lists (%s)" % (name, child.line, option, owner, ", ".join(sorted(allowed))))
        if "value" not in child.attributes:
            fail("%s:%d: option %s has no value" % (name, child.line, option))
        options.setdefault(option, []).append((child.attributes["value"], child.line))
    return options


def read_config(name, root, known):
    """The configuration's own options and its (class, options, line) parts."""
    if root.tag != "configuration":
        fail("%s: the root element is <%s>, not <configuration>" % (name, root.tag))
    check_attributes(name, root)
    own, parts = Element("configuration", {}, root.line), []
    for child in root.children:
        check_attributes(name, child)
        if child.tag == "option":
            own.children.append(child)
            continue
        if child.tag == "configuration":
            fail("%s:%d: a <configuration> inside the configuration" % (name, child.line))
        klass = child.attributes.get("class")
        if (child.tag, klass) not in known:
            classes = sorted(k for element, k in known if element == child.tag)
            fail("%s:%d: class %s is not one of Android 8.1's tradefed for a <%s> that "
                 "api27/tradefed-8.1-config.txt lists (%s)" % (name, child.line, klass, child.tag, ", ".join(classes)))
        parts.append((klass, options_of(name, child, known[(child.tag, klass)], klass), child.line))
    options_of(name, own, known.get(("configuration", "-"), {}), "the configuration")
    return parts


def modules_in_suites(android_bp):
    return {name: kind for name, (kind, suites) in soong.first_modules(android_bp, MODULE_TYPES).items() if suites}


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


def check(path, android_bp, tradefed_list):
    name = os.path.basename(path)
    if not os.path.exists(path):
        in_suites = modules_in_suites(android_bp)
        if in_suites:
            fail("%s in a test suite, but the folder has no AndroidTest.xml: 8.1 generates none, so the suite "
                 "would ship a program nothing runs" % " and ".join(sorted(in_suites)))
        print("%s: no module of Android.bp is in a test suite, and there is no AndroidTest.xml" % ROW)
        return
    known = read_tradefed_list(tradefed_list)
    parts = read_config(name, parse(path), known)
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
                            known[("test", RUNNER)]["native-test-device-path"], line).rstrip("/")
    runs = "%s/%s" % (device_path, module_name)
    pushes = [push for klass, options, _ in parts if klass == PUSHER for push in options.get("push", [])]
    for klass, options, _ in parts:
        for value, at in options.get("cleanup", []):
            if value not in ("true", "false"):
                fail("%s:%d: cleanup is %s, not true or false" % (name, at, value))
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
