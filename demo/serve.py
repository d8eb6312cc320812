#!/usr/bin/env python3
"""Serves the sample frontend on a local port: /desktop is the sample page. Prints the
port on the first line of standard output, then serves until killed.

The port is DEFAULT_PORT unless something else listens there. The demo build has the
address compiled in, and the page's stored data belongs to its origin, port included:
with the same port every time, a second demo compiles nothing and finds what the page
stored in the first. 8765 lies outside the ports development servers usually take
(3000, 5000, 8000, 8080, 8888) and below the range the kernel hands out to outgoing
connections (32768 and up), so it is seldom taken; when it is, any free port will do."""

import errno
import http.server
import sys
from pathlib import Path

FRONTEND = Path(__file__).resolve().parent / "frontend"
DEFAULT_PORT = 8765


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=str(FRONTEND), **kwargs)

    def do_GET(self):
        if self.path.split("?")[0] == "/desktop":
            self.path = "/index.html"
        super().do_GET()

    def log_message(self, *args):
        pass


def listen():
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", DEFAULT_PORT), Handler)
    except OSError as error:
        if error.errno != errno.EADDRINUSE:
            raise
        return http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)


server = listen()
print(server.server_address[1], flush=True)
sys.stdout.close()
server.serve_forever()
