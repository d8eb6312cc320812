#!/usr/bin/env python3
"""Serves the sample frontend on a free local port: /desktop is the sample page.
Prints the port on the first line of standard output, then serves until killed."""

import http.server
import sys
from pathlib import Path

FRONTEND = Path(__file__).resolve().parent / "frontend"


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=str(FRONTEND), **kwargs)

    def do_GET(self):
        if self.path.split("?")[0] == "/desktop":
            self.path = "/index.html"
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
sys.stdout.close()
server.serve_forever()
