#!/usr/bin/env python3
# A session bus that takes every connection and never answers: a Unix socket at the path given,
# whose connections are held open and never read. The tests that start it stop it by its pid.
#   silent-bus.py SOCKET_PATH
import socket
import sys

listener = socket.socket(socket.AF_UNIX)
listener.bind(sys.argv[1])
listener.listen(8)
held = []
while True:
    held.append(listener.accept()[0])
