"""Routes for the reconnect, menu and address cases: one workspace page (service/pages/window.html)
that the test drives through the command channel of service/workspace.py, a switch that makes
the workspace unreachable, and two files the page can start downloading.

While the workspace is switched off (POST /e2e/window/outage?down=1) every request for a page
under /app/kestrino is answered by a reset connection, as when the service cannot be reached;
the report and command routes keep working so the test still hears from the page.
"""

import socket
import struct
import threading
import time
from http import HTTPStatus

from service import WORKSPACE_HOST

_state = {"down": False}
_lock = threading.Lock()


def register(router):
    @router.route("POST", WORKSPACE_HOST, r"/e2e/window/outage")
    def outage(req):
        req.read_body()
        with _lock:
            _state["down"] = (req.query.get("down") or ["0"])[0] == "1"
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino/e2e/export\.zip")
    def attachment(req):
        # An attachment of a type the web view cannot show: the app's own download decision.
        req.send_body(HTTPStatus.OK, b"PK\x05\x06" + bytes(18), "application/zip",
                      {"Content-Disposition": 'attachment; filename="export.zip"'})

    @router.route("GET", WORKSPACE_HOST, r"/exports/summary\.txt")
    def summary(req):
        # A page the web view could show; only the link's download attribute makes it a file.
        req.send_body(HTTPStatus.OK, b"summary\n", "text/plain; charset=utf-8")

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def window_page(req):
        with _lock:
            down = _state["down"]
        if down:
            req.service.requests.append({"time": time.time(), "refused": req.path})
            req.close_connection = True
            # A zero linger time makes the close a reset: nothing of a response arrives.
            req.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
            return
        req.send_page("window.html")
