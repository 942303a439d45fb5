#!/usr/bin/env python3
"""The stand-in service: a small threaded HTTPS server for the end-to-end tests.

It runs inside the test network namespace only, on loopback, and answers for every host that the
namespace's hosts file points at it. Routes are plain functions registered on a Router; a test case
that needs more (downloads, slow or broken transfers, the authentication bridge) ships its own
route module and passes it with --routes, so this file stays small.

Every request is logged as one JSON line (--requests); every report that a page posts to
/e2e/report is appended as one JSON line (--reports).
"""

import argparse
import importlib.util
import json
import re
import ssl
import sys
import threading
import time
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

HERE = Path(__file__).resolve().parent
# Route modules import the host names from this package.
sys.path.insert(0, str(HERE.parent))
PAGES = HERE / "pages"

from service import PAGE_PLACEHOLDERS  # noqa: E402


class JsonLines:
    """Appends one JSON object per line; safe to share between request threads."""

    def __init__(self, path):
        self._path = Path(path)
        self._lock = threading.Lock()

    def append(self, record):
        line = json.dumps(record, ensure_ascii=False) + "\n"
        with self._lock, self._path.open("a", encoding="utf-8") as f:
            f.write(line)


class Router:
    """Maps (method, host, path) to a handler. The first registered match wins.

    host None matches any host; the path pattern must match the whole path (query excluded).
    """

    def __init__(self):
        self._routes = []

    def route(self, method, host, pattern):
        compiled = re.compile(pattern)

        def register(handler):
            self._routes.append((method.upper(), host, compiled, handler))
            return handler

        return register

    def resolve(self, method, host, path):
        allowed = False
        for r_method, r_host, r_pattern, handler in self._routes:
            if r_host is not None and r_host != host:
                continue
            match = r_pattern.fullmatch(path)
            if not match:
                continue
            if r_method == method or (r_method == "GET" and method == "HEAD"):
                return handler, match
            allowed = True
        return None, allowed


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KestrinoStandIn/1"

    # Filled in per request.
    host = ""
    path_only = ""
    query = {}
    match = None

    def log_message(self, fmt, *args):  # the JSON request log replaces stderr noise
        pass

    def _dispatch(self):
        split = urlsplit(self.path)
        self.host = (self.headers.get("Host") or "").split(":")[0].lower()
        self.path_only = split.path
        self.query = parse_qs(split.query, keep_blank_values=True)
        self.server.requests.append({
            "time": time.time(),
            "method": self.command,
            "host": self.host,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
        })
        handler, found = self.server.router.resolve(self.command, self.host, self.path_only)
        if handler is None:
            status = HTTPStatus.METHOD_NOT_ALLOWED if found else HTTPStatus.NOT_FOUND
            self.send_body(status, f"{status.value} {status.phrase}\n".encode(), "text/plain")
            return
        self.match = found
        handler(self)

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_OPTIONS = _dispatch

    # Helpers for route handlers.

    @property
    def service(self):
        return self.server

    def read_body(self, limit=1 << 20):
        length = int(self.headers.get("Content-Length") or 0)
        if length > limit:
            raise ValueError("request body too large")
        return self.rfile.read(length) if length else b""

    def send_body(self, status, body, content_type, headers=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_ranged(self, body, content_type):
        """The body whole, or the byte range the request asks for: the engine reads media in
        ranges, as from any file service."""
        asked = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if not asked:
            self.send_body(HTTPStatus.OK, body, content_type, {"Accept-Ranges": "bytes"})
            return
        first = int(asked.group(1))
        last = min(int(asked.group(2) or len(body) - 1), len(body) - 1)
        if first > last:
            self.send_body(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE, b"", "text/plain",
                           {"Content-Range": f"bytes */{len(body)}"})
            return
        self.send_body(HTTPStatus.PARTIAL_CONTENT, body[first:last + 1], content_type,
                       {"Accept-Ranges": "bytes",
                        "Content-Range": f"bytes {first}-{last}/{len(body)}"})

    def send_page(self, name, status=HTTPStatus.OK, headers=None,
                  content_type="text/html; charset=utf-8", replacements=None):
        """A file of service/pages/ with the build's host names filled in, and each of
        replacements' keys (bytes) by its value."""
        body = (PAGES / name).read_bytes()
        for placeholder, value in {**PAGE_PLACEHOLDERS, **(replacements or {})}.items():
            body = body.replace(placeholder, value)
        self.send_body(status, body, content_type, headers)


class StandInServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, tls, router, reports, requests):
        super().__init__(address, Handler)
        self.tls = tls
        self.router = router
        self.reports = reports
        self.requests = requests

    def finish_request(self, request, client_address):
        # The TLS handshake runs here, in the request's own thread, so a slow or broken client
        # cannot hold up accept().
        try:
            request.settimeout(30)
            tls_socket = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.requests.append({"time": time.time(), "tls_error": str(error)})
            return
        try:
            super().finish_request(tls_socket, client_address)
        finally:
            try:
                tls_socket.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        # A client that goes away mid-response is normal here (cancelled loads, downloads).
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, ssl.SSLError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def load_route_module(path, router):
    spec = importlib.util.spec_from_file_location(Path(path).stem, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    module.register(router)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--cert", required=True, help="PEM: server certificate chain")
    parser.add_argument("--key", required=True, help="PEM: server private key")
    parser.add_argument("--reports", required=True, help="JSON lines file for page reports")
    parser.add_argument("--requests", required=True, help="JSON lines file for the request log")
    parser.add_argument("--routes", action="append", default=[],
                        help="extra route module (a .py file with register(router)); repeatable")
    args = parser.parse_args(argv)

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.cert, args.key)
    tls.set_alpn_protocols(["http/1.1"])

    router = Router()
    # Extra modules first, so a test case can shadow a default route.
    for path in args.routes:
        load_route_module(path, router)
    load_route_module(HERE / "workspace.py", router)

    server = StandInServer((args.address, args.port), tls, router,
                           JsonLines(args.reports), JsonLines(args.requests))
    # The sandbox waits for this line before it starts anything that talks to the service.
    print(f"listening {args.address}:{server.server_address[1]}", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
