#!/usr/bin/env python3
"""Types a password at a console prompt, as a user would: runs the command on a pseudo-terminal
(Wine gives a Windows program a console there), waits for the prompt, types the password and
Enter, and prints the exit code; the transcript goes to TRANSCRIPT without the terminal's control
sequences (Wine's console draws each character between cursor sequences, and a space as a cursor
move). Every wait is bounded. With an empty PROMPT nothing is typed: the command just runs at a console
(cmd /c "..." with its redirections, as a user types it).
  console-password.py TRANSCRIPT PROMPT PASSWORD COMMAND...
"""
import os
import pty
import re
import select
import signal
import sys
import time

transcript_path, prompt, password, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(command[0], command)

seen = b""
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def shown():
    return CONTROL.sub(b"", seen)


def read_until(wanted, seconds):
    global seen
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if wanted is not None and wanted in shown():
            return True
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                return wanted is None
            if not chunk:
                return wanted is None
            seen += chunk
    return False


prompted = not prompt or read_until(prompt.strip().encode(), 60)
if prompted and prompt:
    time.sleep(0.5)
    os.write(fd, password.encode() + b"\r")
read_until(None, 60)
code = None
for _ in range(100):
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        code = os.waitstatus_to_exitcode(status)
        break
    time.sleep(0.1)
if code is None:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    code = "hung"
with open(transcript_path, "wb") as transcript:
    transcript.write(shown())
print(code if prompted else "no prompt")
