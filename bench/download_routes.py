"""Route for bench/download_throughput.py: one large attachment, streamed from a repeating pattern.

    GET /app/kestrino/bench/download/<token>/<name>?size=N

sends N bytes (default 1 GiB) of body(N) with Content-Length and Content-Disposition: attachment.
Nothing that large is ever held in memory or on disk: the body is slices of one pattern buffer.
Each transfer is logged to the request log as {"bench_transfer": token, "state": ..., "sent": n},
and its negotiated TLS version and cipher as {"bench_transfer": token, "state": "tls", ...}.
"""

import hashlib
import random
import time
from http import HTTPStatus
from urllib.parse import quote

from service import WORKSPACE_HOST

GIB = 1 << 30
# Not a power of two: a block written at the wrong offset, twice or not at all changes the checksum.
PERIOD = 1_000_003
CHUNK = 1 << 20  # large writes keep the stand-in service's per-call overhead out of the figures
_PATTERN = random.Random("kestrino-download-bench").randbytes(PERIOD)
# PERIOD + CHUNK bytes, so that a whole chunk starting anywhere in the period is one slice.
_BUFFER = memoryview((_PATTERN * (CHUNK // PERIOD + 2))[:PERIOD + CHUNK])


def body(size):
    """The body of a size-byte transfer, as successive memoryviews of at most CHUNK bytes."""
    sent = 0
    while sent < size:
        n = min(CHUNK, size - sent)
        start = sent % PERIOD
        yield _BUFFER[start:start + n]
        sent += n


def expected_sha256(size):
    digest = hashlib.sha256()
    for piece in body(size):
        digest.update(piece)
    return digest.hexdigest()


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino/bench/download/([\w-]+)/([^/]+)")
    def large_file(req):
        token, name = req.match.group(1), req.match.group(2)
        size = int((req.query.get("size") or [str(GIB)])[0])

        def log(state, sent):
            req.service.requests.append({"time": time.time(), "bench_transfer": token,
                                         "state": state, "sent": sent})

        req.send_response(HTTPStatus.OK)
        req.send_header("Content-Type", "application/octet-stream")
        req.send_header("Content-Length", str(size))
        req.send_header("Content-Disposition",
                        f"attachment; filename*=UTF-8''{quote(name, safe='')}")
        req.send_header("Cache-Control", "no-store")
        req.end_headers()
        if req.command == "HEAD":
            return
        # What was negotiated, so that every client is seen to get the same TLS.
        version, cipher = req.connection.version(), req.connection.cipher()
        req.service.requests.append({"time": time.time(), "bench_transfer": token,
                                     "state": "tls", "version": version,
                                     "cipher": cipher[0] if cipher else None,
                                     "user_agent": req.headers.get("User-Agent", "")})
        log("started", 0)
        sent = 0
        try:
            for piece in body(size):
                req.wfile.write(piece)
                sent += len(piece)
        except OSError:
            log("aborted", sent)
            raise
        log("complete", sent)
