"""Runs a command on a pseudo-terminal and prints everything it showed there.

    on_terminal.py [--env NAME=VALUE]... [--answer TEXT] COMMAND [ARGUMENT...]

With --answer, TEXT and a CR are typed a second after the menu's prompt
("Your Choice -->") appears, as a person answers it (Wine's console loses
what is typed before the program has begun to read).
"""
import os
import pty
import sys
import time

settings = {}
answer = None
arguments = sys.argv[1:]
while arguments and arguments[0] in ("--env", "--answer"):
    if arguments[0] == "--env":
        name, _, value = arguments[1].partition("=")
        settings[name] = value
    else:
        answer = arguments[1].encode()
    arguments = arguments[2:]

pid, fd = pty.fork()
if pid == 0:
    os.environ.update(settings)
    os.execvp(arguments[0], arguments)
out = b""
while True:
    try:
        data = os.read(fd, 65536)
    except OSError:
        break
    if not data:
        break
    out += data
    if answer is not None and b"Your Choice -->" in out:
        time.sleep(1)
        os.write(fd, answer + b"\r")
        answer = None
os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
