"""Android.bp's modules by type, read through platform_lists.py's bp-module
command (the reader the device check's shell code uses too)."""
import os
import subprocess
import sys

LISTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "platform_lists.py")


def module_property(android_bp, module_type, prop):
    """The strings of the first module of the type's property; None when
    Android.bp has no module of the type."""
    run = subprocess.run([sys.executable, LISTS, "bp-module", android_bp, module_type, prop],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
    if run.returncode != 0:
        if "no %s module" % module_type in run.stderr:
            return None
        sys.stderr.write(run.stderr)
        sys.exit(1)
    return run.stdout.splitlines()


def modules(android_bp, module_types):
    """{name: (type, test_suites)} of the first module of each type that has a name."""
    found = {}
    for module_type in module_types:
        names = module_property(android_bp, module_type, "name")
        if names:
            found[names[0]] = (module_type, module_property(android_bp, module_type, "test_suites"))
    return found
