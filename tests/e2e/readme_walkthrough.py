"""The README's walk-through, run as a user runs it: every command of its
sections "Convert your file", "Look inside" and "Edit the list before the
move", in the README's order, in an empty folder that holds the bundled
sample as PHONE.DIR, with the built programs first on PATH. A command
shown with its output ("$ command" and the lines below it) must print
exactly that ("..." stands for lines left out); every command must end
with status 0, and each file the README says a step writes must be there.

    readme_walkthrough.py README PROGRAMS_DIR SAMPLE
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SECTIONS = ("Convert your file", "Look inside", "Edit the list before the move")


def section_blocks(readme):
    """The fenced blocks of the sections walked through, in order."""
    blocks, section, fence = [], None, None
    for line in readme.splitlines():
        if fence is None and line.startswith("## "):
            section = line[3:].strip()
        stripped = line.strip()
        if stripped.startswith("```"):
            if fence is None:
                fence = []
            else:
                if section in SECTIONS:
                    blocks.append(fence)
                fence = None
        elif fence is not None:
            fence.append(stripped)
    return blocks


def commands_of(block):
    """Each command of a block with the output shown for it, or None where
    the block shows none."""
    if any(line.startswith("$ ") for line in block):
        commands = []
        for line in block:
            if line.startswith("$ "):
                commands.append((line[2:], []))
            elif commands:
                commands[-1][1].append(line)
        return commands
    commands = []
    for line in block:
        command = re.sub(r"\s+#.*$", "", line).strip()
        if command and not command.startswith("#"):
            commands.append((command, None))
    return commands


def matches(output, shown):
    """Whether the output is the lines shown, "..." standing for any run of
    lines and a line that ends in "-->x" for the menu's prompt answered."""
    lines = output.splitlines()
    pattern = ""
    for line in shown:
        if line == "...":
            pattern += r"(?:.*\n)*?"
        elif line.endswith("-->x"):
            pattern += re.escape(line[:-1]) + r".*\n"
        else:
            pattern += re.escape(line) + r"\n"
    return re.fullmatch(pattern, "".join(l + "\n" for l in lines)) is not None


def main(readme_path, programs, sample):
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    commands = [c for block in section_blocks(readme) for c in commands_of(block)]
    faults = []
    if len(commands) < 10:
        faults.append(f"only {len(commands)} commands found in the README's walk-through")
    environment = dict(os.environ, PATH=programs + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
    environment.pop("COLUMNS", None)
    with tempfile.TemporaryDirectory() as folder:
        shutil.copyfile(sample, os.path.join(folder, "PHONE.DIR"))
        for command, shown in commands:
            words = shlex.split(command)
            answer = "x\n" if re.fullmatch(r"conv(20|11)[ab]", words[0]) else ""
            run = subprocess.run(words, cwd=folder, env=environment, input=answer.encode(), capture_output=True)
            output = run.stdout.decode("utf-8", errors="replace")
            if run.returncode != 0:
                faults.append(f"{command}: status {run.returncode}\n{output}{run.stderr.decode(errors='replace')}")
            elif shown and not matches(output, shown):
                faults.append(f"{command}: printed\n{output}but the README shows\n" + "\n".join(shown))
            for written in [] if " -n " in command else re.findall(r"-o (\S+)", command):
                if not any(name.startswith(written) for name in os.listdir(folder)):
                    faults.append(f"{command}: no {written} was written")
    for fault in faults:
        print(fault)
    print(f"{len(commands)} commands of the README run, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
