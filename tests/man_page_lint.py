"""A manual page formats without a single warning, and man renders it at 80
columns without complaint and within them.

The one kind of line allowed past the 80th column is a converter's message
shown word for word: its example block follows the comment

    .\\" verbatim: a converter's message

(the unit tests check that such a block holds only the messages).

    man_page_lint.py GROFF MAN PAGE     (MAN empty where there is none)
"""
import os
import re
import subprocess
import sys

MARK = ".\\\" verbatim: a converter's message"


def plain(line):
    """A source line as a reader sees it: font changes dropped, roff's
    escaped minus and backslash as plain characters."""
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\e", "\\")


def verbatim_lines(source):
    lines, state = set(), "outside"
    for line in source.splitlines():
        if line == MARK:
            state = "marked"
        elif state == "marked" and line == ".EX":
            state = "inside"
        elif state == "inside" and line == ".EE":
            state = "outside"
        elif state == "inside":
            lines.add(plain(line))
    return lines


def main(groff, man, page):
    faults = []
    checked = subprocess.run([groff, "-t", "-man", "-ww", "-z", page], capture_output=True, text=True)
    if checked.returncode != 0 or checked.stdout or checked.stderr:
        faults.append(f"groff reports:\n{checked.stdout}{checked.stderr}")
    if man:
        # In the C locale man sets plain ASCII: one byte, one column.
        environment = dict(os.environ, LC_ALL="C", MANWIDTH="80")
        shown = subprocess.run([man, "-l", page], capture_output=True, env=environment)
        if shown.returncode != 0 or shown.stderr:
            faults.append(f"man -l reports:\n{shown.stderr.decode(errors='replace')}")
        # Overstrikes (bold, underline) as the letters they show.
        text = re.sub(rb".\x08", b"", shown.stdout).decode("ascii", errors="replace")
        with open(page, encoding="utf-8") as source:
            allowed = verbatim_lines(source.read())
        for line in text.splitlines():
            if len(line) > 80 and line.strip() not in allowed:
                faults.append(f"man at 80 columns sets {len(line)}: {line}")
    for fault in faults:
        print(f"{page}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
