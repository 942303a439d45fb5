"""Routes for the download, leaving and page-dialog cases: one workspace page the test drives,
exported files whose transfer the test holds, cuts or lets finish, and a frame of another origin.

Every workspace address is served service/pages/interaction.html, driven through the command
channel (service/workspace.py).

A file is /app/kestrino/e2e/files/<token>/<name>?size=N[&hold=1][&end=complete|short|reset]
[&type=...][&filename=...][&encoding=gzip][&framing=chunked]: its bytes are content(name, size),
sent gzip-compressed (Content-Encoding, with the compressed length) or in chunks with no length
announced, when asked. With hold=1 the service sends the
headers and the first half, then waits until the test posts /e2e/interaction/release?token=...;
`end` says how the transfer ends: all bytes, a clean close short of the announced length, or a
reset connection. Each step is logged to the request log as {"transfer": token, "state": ...}.
"""

import gzip
import random
import socket
import struct
import threading
import time
from http import HTTPStatus
from urllib.parse import quote

from service import AUTH_HOST, WORKSPACE_HOST

# A held transfer that nobody releases ends by itself, so no request thread waits forever.
HOLD_SECONDS = 120

_released = {}  # token: threading.Event
_released_lock = threading.Lock()


def content(name, size):
    """The bytes of an exported file: the same for a name and size on every run."""
    if name.endswith(".csv"):
        rows, total, index = [], 0, 0
        while total < size:
            row = f"{index},顧客{index % 97},{index * 37 % 1000}.{index % 100:02d}\r\n".encode()
            rows.append(row)
            total += len(row)
            index += 1
        return b"".join(rows)[:size]
    return random.Random(f"{name}:{size}").randbytes(size)


def _gate(token):
    with _released_lock:
        return _released.setdefault(token, threading.Event())


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino/e2e/files/([\w-]+)/([^/]+)")
    def exported_file(req):
        token, name = req.match.group(1), req.match.group(2)

        def arg(key, default):
            return (req.query.get(key) or [default])[0]

        size = int(arg("size", "1000"))
        end = arg("end", "complete")
        body = content(name, size)
        encoding = arg("encoding", "")
        if encoding == "gzip":
            body = gzip.compress(body, mtime=0)
        chunked = arg("framing", "") == "chunked"
        filename = arg("filename", name)

        def log(state, sent):
            req.service.requests.append({"time": time.time(), "transfer": token,
                                         "state": state, "sent": sent})

        req.send_response(HTTPStatus.OK)
        req.send_header("Content-Type", arg("type", "application/octet-stream"))
        if chunked:
            req.send_header("Transfer-Encoding", "chunked")
        else:
            req.send_header("Content-Length", str(len(body)))
        if encoding:
            req.send_header("Content-Encoding", encoding)
        req.send_header("Content-Disposition",
                        f"attachment; filename*=UTF-8''{quote(filename, safe='')}")
        req.send_header("Cache-Control", "no-store")
        req.end_headers()

        def send(data):
            if chunked:
                req.wfile.write(b"%x\r\n%s\r\n" % (len(data), data) if data else b"")
            else:
                req.wfile.write(data)

        half = len(body) // 2 if arg("hold", "0") == "1" or end != "complete" else len(body)
        send(body[:half])
        log("started", half)
        if arg("hold", "0") == "1":
            log("holding", half)
            if not _gate(token).wait(HOLD_SECONDS):
                log("never released", half)
        if end == "complete":
            send(body[half:])
            if chunked:
                req.wfile.write(b"0\r\n\r\n")
            log("complete", len(body))
            return
        req.close_connection = True
        if end == "reset":
            # Closing with a zero linger time sends a reset instead of an orderly close.
            req.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            log("reset", half)
            return
        # An orderly end of the connection, short of the length the headers announced.
        try:
            req.connection.settimeout(2)
            req.connection.unwrap()
        except (OSError, ValueError):
            pass
        log("short", half)

    @router.route("POST", WORKSPACE_HOST, r"/e2e/interaction/release")
    def release(req):
        req.read_body()  # unread bytes would make the close a reset that loses the answer
        token = (req.query.get("token") or [""])[0]
        _gate(token).set()
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def interaction_page(req):
        req.send_page("interaction.html")

    @router.route("GET", AUTH_HOST, r"/e2e/interaction-frame")
    def frame_page(req):
        req.send_page("interaction_frame.html")
