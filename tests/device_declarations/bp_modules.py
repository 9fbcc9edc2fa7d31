"""Android.bp's modules by type, read by the blueprint reader the device check
builds its modules with (soong.py)."""
import soong


def modules(android_bp, module_types):
    """{name: (type, test_suites)} of the first module of each type that has a name."""
    try:
        parsed = soong.Parser(android_bp).modules()
    except soong.BpError as error:
        soong.fail("soong: %s" % error)
    found, seen = {}, set()
    for module_type, props, _ in parsed:
        if module_type not in module_types or module_type in seen:
            continue
        seen.add(module_type)
        name = props.get("name", ("", 0))[0]
        suites = props.get("test_suites", ([], 0))[0]
        if isinstance(name, str) and name:
            found[name] = (module_type, [s for s in suites if isinstance(s, str)] if isinstance(suites, list) else [])
    return found
