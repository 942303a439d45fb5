"""Routes for the updater's cases: the update feed at the build's feed address, its signature at
the same address plus ".sig", and the package the feed names (on the feed's host), each served as
the test asks.

The test (which signs what it serves) sets what each of the three answers with
POST /e2e/updates/serve, a JSON object with any of "feed", "signature" and "package":

    {"body": "<base64>", "mode": "whole", "size": N, "status": 200}

- "whole": the body with its length; "size" pads it with spaces to N bytes, made while sending,
  so a huge answer costs no memory here;
- "truncated": the length of the whole body announced, half of it sent, then the connection
  closed;
- "trickle": the length announced, then one byte a second, so it never ends in any useful time;
- "endless": no length, the body, then spaces until the client goes away (or 1 GiB);
- "status": only the status, with a short text.

One not set is answered 404. After each answer the request log gets one line
{"served": path, "mode": ..., "sent": bytes written, "complete": bool}, so a test sees how much
the app read before it went away.
"""

import base64
import json
import re
import threading
import time
from http import HTTPStatus
from urllib.parse import urlsplit

from service import UPDATE_FEED_URL, WORKSPACE_HOST

# Where the build looks for its feed (empty for a build without updates: nothing is served).
FEED_HOST = urlsplit(UPDATE_FEED_URL).hostname or ""
FEED_PATH = urlsplit(UPDATE_FEED_URL).path
SIGNATURE_PATH = FEED_PATH + ".sig"
PACKAGES_PATH = "/kestrino/updates/packages/"
CHUNK = 64 * 1024
ENDLESS_LIMIT = 1 << 30
TRICKLE_LIMIT_SECONDS = 600

_answers = {}
_lock = threading.Lock()


def _sent(req, mode, sent, complete):
    req.service.requests.append({"time": time.time(), "served": req.path_only, "mode": mode,
                                 "sent": sent, "complete": complete})


def _headers(req, length=None):
    req.send_response(HTTPStatus.OK)
    req.send_header("Content-Type", "application/octet-stream")
    req.send_header("Cache-Control", "no-store")
    if length is None:
        req.send_header("Connection", "close")
        req.close_connection = True
    else:
        req.send_header("Content-Length", str(length))
    req.end_headers()


def _serve(req, answer):
    mode = answer.get("mode", "whole")
    body = base64.b64decode(answer.get("body", ""))
    sent = 0
    try:
        if mode == "status":
            req.send_body(answer.get("status", 500), b"not here\n", "text/plain")
            return
        if mode == "whole":
            size = max(answer.get("size", 0), len(body))
            _headers(req, size)
            req.wfile.write(body)
            sent = len(body)
            while sent < size:
                piece = min(CHUNK, size - sent)
                req.wfile.write(b" " * piece)
                sent += piece
        elif mode == "truncated":
            _headers(req, len(body))
            req.wfile.write(body[:len(body) // 2])
            sent = len(body) // 2
            req.wfile.flush()
            req.close_connection = True
        elif mode == "trickle":
            _headers(req, len(body))
            req.wfile.flush()
            deadline = time.monotonic() + TRICKLE_LIMIT_SECONDS
            for byte in body:
                if time.monotonic() > deadline:
                    break
                req.wfile.write(bytes([byte]))
                req.wfile.flush()
                sent += 1
                time.sleep(1)
            req.close_connection = True
        elif mode == "endless":
            _headers(req)
            req.wfile.write(body)
            sent = len(body)
            while sent < ENDLESS_LIMIT:
                req.wfile.write(b" " * CHUNK)
                sent += CHUNK
        else:
            raise ValueError(f"unknown mode {mode!r}")
        req.wfile.flush()
        _sent(req, mode, sent, mode in ("whole", "endless"))
    except OSError:
        # The app went away (it gave up, or took what it wanted): what it got is logged.
        req.close_connection = True
        _sent(req, mode, sent, False)


def _answer(req, name):
    with _lock:
        answer = _answers.get(name)
    if answer is None:
        req.send_body(HTTPStatus.NOT_FOUND, b"not here\n", "text/plain")
        return
    _serve(req, answer)


def register(router):
    @router.route("POST", WORKSPACE_HOST, r"/e2e/updates/serve")
    def serve(req):
        given = json.loads(req.read_body(limit=16 << 20) or b"{}")
        with _lock:
            _answers.clear()
            _answers.update(given)
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")

    if not FEED_HOST:
        return

    @router.route("GET", FEED_HOST, re.escape(FEED_PATH))
    def feed(req):
        _answer(req, "feed")

    @router.route("GET", FEED_HOST, re.escape(SIGNATURE_PATH))
    def signature(req):
        _answer(req, "signature")

    @router.route("GET", FEED_HOST, re.escape(PACKAGES_PATH) + r"[^/]+")
    def package(req):
        _answer(req, "package")
