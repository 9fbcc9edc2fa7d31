#!/usr/bin/python3
"""The README's device sections, read as the commands and paths a reader
types into an Android 8.1 tree.

  readme_device_commands.py README ANDROID_BP INSTALL_PATHS

Each section is found by its heading, wherever it is in the README. In its
code blocks every command that names modules (m, make, mm, mma, atest,
tradefed.sh run) must name Android.bp's; in its code blocks and its inline
code, every $OUT/..., /data/nativetest... and /data/benchmarktest... path
must be one the build puts there for one of Android.bp's modules on a 32-bit
arm build (INSTALL_PATHS), as Android 8.1 does. The sections are for a 32-bit
userspace only (the library targets 32-bit ARM), so a 64-bit build's folder
(nativetest64, benchmarktest64, lib64) is named nowhere in them, prose
included: a route half-changed to 64-bit would push a library its test
cannot load. A note of a later tree, a
blockquote that begins "**Android 9" (or a later release), is read as that
release's instead, and only there may atest appear.
"""
import os
import re
import shlex
import sys

import platform_lists
import soong

ROW = "readme"
SECTIONS = ("## Testing on a device", "## Benchmarking on a device")
TARGET = "8.1"
NOTE = re.compile(r"^\*\*Android (\d+)\b")
PATH = re.compile(r"(?:\$OUT|\$\{OUT\}|\$ANDROID_PRODUCT_OUT)/[^\s`'\"()<>]*"
                  r"|(?<![\w/$}])/data/(?:nativetest|benchmarktest)[^\s`'\"()<>]*")
INLINE_CODE = re.compile(r"`([^`]+)`")
SIXTY_FOUR_BIT = re.compile(r"\b(?:nativetest64|benchmarktest64|lib64)\b")
# Commands whose words after the command are modules (or options, or
# VAR=value); mmm and mmma take folders, not modules.
BUILDS = ("m", "make", "mm", "mma")


def fail(message):
    sys.stderr.write("error: %s: %s\n" % (ROW, message))
    sys.exit(1)


def read_install_paths(path):
    """{release: {type: [path]}}, the releases in the file's order."""
    paths = {}
    for line in open(path):
        fields = line.split()
        if fields and not fields[0].startswith("#"):
            paths.setdefault(fields[0], {}).setdefault(fields[1], []).append(fields[2])
    return paths


def sections(readme):
    """{heading: [(line number, text)]}, each section up to the next heading
    of its level or above (a shell comment in a code block is none)."""
    lines, found = open(readme).read().splitlines(), {}
    for heading in SECTIONS:
        starts = [at for at, line in enumerate(lines) if line.rstrip() == heading]
        if len(starts) != 1:
            fail("%s has %s section \"%s\"" % (os.path.basename(readme), "no" if not starts else "more than one",
                                                heading))
        body, fenced = [], False
        for at in range(starts[0] + 1, len(lines)):
            if re.match(r"#{1,2} ", lines[at]) and not fenced:
                break
            if re.sub(r"^\s*>\s?", "", lines[at]).strip().startswith("```"):
                fenced = not fenced
            body.append((at + 1, lines[at]))
        found[heading] = body
    return found


def release_for(note_number, releases):
    """The latest release of the list at or below the note's."""
    usable = [r for r in releases if float(r) <= note_number]
    return max(usable, key=float) if usable else None


def read_section(body, releases):
    """Each line as (line number, text, in a code block, release): a blockquote
    that begins "**Android N" is a note of release N's tree."""
    out, fenced, note = [], False, None
    quote_started = False
    for number, line in body:
        quoted = line.lstrip().startswith(">")
        text = re.sub(r"^\s*>\s?", "", line) if quoted else line
        if not quoted:
            note, quote_started = None, False
        elif not quote_started:
            quote_started = True
            match = NOTE.match(text.strip())
            note = release_for(int(match.group(1)), releases) if match and int(match.group(1)) >= 9 else None
        if text.strip().startswith("```"):
            fenced = not fenced
            continue
        out.append((number, text, fenced, note or TARGET))
    return out


def commands(lines):
    """The code blocks' commands: (line number, words, release), a line
    ending in a backslash joined to the next, and split at && || ; |."""
    joined, pending = [], None
    for number, text, fenced, release in lines:
        if not fenced:
            continue
        if pending:
            text = pending[1] + " " + text
            number = pending[0]
        if text.rstrip().endswith("\\"):
            pending = (number, text.rstrip()[:-1])
            continue
        pending = None
        joined.append((number, text, release))
    for number, text, release in joined:
        for part in re.split(r"&&|\|\||;|\|", text):
            try:
                words = shlex.split(part, comments=True)
            except ValueError as error:
                fail("line %d: cannot read the command %r: %s" % (number, part.strip(), error))
            while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
                words.pop(0)
            if words:
                yield number, words, release


def code_text(lines):
    """(line number, text, release) of each code block's line and of each
    inline code span, a span that a rewrap broke over two lines included."""
    paragraph = []
    for number, text, fenced, release in lines + [(0, "", True, TARGET)]:
        if fenced or not text.strip():
            joined = " ".join(t for _, t, _ in paragraph)
            starts = [0]
            for _, t, _ in paragraph:
                starts.append(starts[-1] + len(t) + 1)
            for span in INLINE_CODE.finditer(joined):
                at = max(i for i, start in enumerate(starts[:-1]) if start <= span.start())
                yield paragraph[at][0], span.group(1), paragraph[at][2]
            paragraph = []
        if fenced:
            if number:
                yield number, text, release
        else:
            paragraph.append((number, text, release))


class Reader:
    def __init__(self, readme, android_bp, install_paths):
        self.readme = os.path.basename(readme)
        self.modules = soong.first_modules(android_bp)
        self.paths = read_install_paths(install_paths)
        self.counts = {"commands": 0, "paths": 0, "later": 0}

    def where(self, heading, number):
        return "%s, \"%s\", line %d" % (self.readme, heading, number)

    def expected(self, release):
        """{path: module} of what the release's build produces for the modules."""
        table, found = self.paths[release], {}
        for name, (kind, suites) in self.modules.items():
            for pattern in table.get(kind, []) + (table.get("suite", []) if suites else []):
                found[pattern.replace("{name}", name)] = name
        return found

    def check_module(self, heading, number, command, name):
        if name not in self.modules:
            fail("%s: `%s` names %s, which Android.bp does not define (it defines %s)" %
                 (self.where(heading, number), command, name, ", ".join(sorted(self.modules))))

    def check_command(self, heading, number, words, release):
        command, arguments = words[0], words[1:]
        self.counts["commands"] += 1
        shown = " ".join(words)
        if command in BUILDS:
            for word in arguments:
                if not word.startswith("-") and "=" not in word:
                    self.check_module(heading, number, shown, word)
        elif command == "atest":
            if release == TARGET:
                fail("%s: `%s` outside a note of Android 9 or later: Android 8.1 has no atest (only a stub in "
                     "tools/tradefederation, none in build/envsetup.sh); it is first in android-9.0.0_r1" %
                     (self.where(heading, number), shown))
            for word in arguments:
                if not word.startswith("-"):
                    self.check_module(heading, number, shown, word)
        elif command == "tradefed.sh":
            names = [w for w in arguments if w not in ("run", "commandAndExit") and not w.startswith("-")]
            for name in names[:1]:
                self.check_module(heading, number, shown, name)
                if not self.modules[name][1]:
                    fail("%s: `%s` runs %s, which is in no test suite: the build packs no config for it" %
                         (self.where(heading, number), shown, name))

    def check_paths(self, heading, number, text, release):
        for match in PATH.finditer(text):
            path = match.group(0).rstrip(".,;:")
            relative = re.sub(r"^(?:\$OUT|\$\{OUT\}|\$ANDROID_PRODUCT_OUT)/", "", path) \
                if path.startswith("$") else path[1:]
            expected = self.expected(release)
            if not path.startswith("$"):
                expected = {p: m for p, m in expected.items() if p.startswith("data/")}
            folder = relative.rstrip("/") + "/"
            if relative in expected or any(p.startswith(folder) for p in expected):
                self.counts["paths"] += 1
                if release != TARGET:
                    self.counts["later"] += 1
                continue
            self.path_fails(heading, number, path, relative, release, expected)

    def path_fails(self, heading, number, path, relative, release, expected):
        parts = set(relative.split("/")) | {p[:-3] for p in relative.split("/") if p.endswith(".so")}
        named = sorted(parts & set(self.modules))
        build = "soong " + release
        if not named:
            fail("%s: %s names no module Android.bp defines (%s), so %s puts nothing there" %
                 (self.where(heading, number), path, ", ".join(sorted(self.modules)), build))
        theirs = ["%s (a %s): %s" % (name, self.modules[name][0],
                                     " or ".join(sorted(p for p, m in expected.items() if m == name)) or "none")
                  for name in named]
        later = "" if release != TARGET else \
            "; a later tree's path goes under a note of its release (a blockquote beginning **Android 9...)"
        fail("%s: %s is not a path %s produces on a 32-bit arm build, where it puts %s%s" %
             (self.where(heading, number), path, build, "; ".join(theirs), later))

    def check_32_bit_only(self, heading, body):
        for number, line in body:
            match = SIXTY_FOUR_BIT.search(line)
            if match:
                fail("%s: names %s, a 64-bit build's folder: the device sections are for a 32-bit userspace only "
                     "(the library targets 32-bit ARM), with every path of the route a 32-bit arm build's" %
                     (self.where(heading, number), match.group(0)))

    def check(self, readme):
        for heading, body in sections(readme).items():
            lines = read_section(body, list(self.paths))
            for number, words, release in commands(lines):
                self.check_command(heading, number, words, release)
            for number, text, release in code_text(lines):
                self.check_paths(heading, number, text, release)
            # After the paths, which name the module's 32-bit path when one is wrong.
            self.check_32_bit_only(heading, body)
        later = self.counts["later"]
        print("%s: %s's device sections (%s): %d commands, each naming only modules Android.bp defines; %d paths, "
              "each where the build puts it on a 32-bit arm build, %d as soong %s does, %d under a later tree's "
              "note as that release does" % (ROW, self.readme, ", ".join(h.lstrip("# ") for h in SECTIONS),
                                             self.counts["commands"], self.counts["paths"],
                                             self.counts["paths"] - later, TARGET, later))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        fail(__doc__)
    platform_lists.broken_on_purpose("readme_device_commands.py")
    Reader(*sys.argv[1:]).check(sys.argv[1])
