"""Routes for the cases that try every way a page or a frame could leave the window: the client
libraries the workspace page loads, an authorization host that answers as hosted ones do, a frame
of an outside site that acts without the user, and files to save.

Use before navigation_pages.py, whose workspace route takes every other /app/kestrino address.

- /e2e/vendor/<name>.js on the workspace: a library from service/pages/vendor/, as published.
- /auth/v1/authorize on the authorization host: a 302 to its consent page, /e2e/consent.
- /e2e/attack-frame on the outside host: service/pages/frame_attacks.html, a frame that does
  what the main page's "frame" command tells it (navigation.html passes it on).
- /e2e/redirect?to=<address> on the outside host: a 302 to that address; /e2e/hang there: a
  request that gets no answer for a minute.
- /api/logout on the workspace: a state-changing GET, which no frame may make the window send.
- /e2e/picture.svg on the workspace: a picture, for a page's image.
- /e2e/attachment/<name> on any host, /app/kestrino/e2e/attachment/<name> on the workspace: a
  small file sent as an attachment.
"""

import time
from http import HTTPStatus
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

from service import AUTH_HOST, OUTSIDE_HOST, WORKSPACE_HOST

VENDOR = Path(__file__).resolve().parent / "pages" / "vendor"
CONSENT = f"https://{AUTH_HOST}/e2e/consent"
PICTURE = (b'<svg xmlns="http://www.w3.org/2000/svg" width="200" height="70">'
           b'<rect width="200" height="70" fill="#3f8c7a"/></svg>')


def attachment_body(name):
    return f"saved by the e2e service as {name}\n".encode() * 64


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/e2e/vendor/([\w.-]+\.js)")
    def vendor(req):
        path = VENDOR / req.match.group(1)
        if not path.is_file():
            req.send_body(HTTPStatus.NOT_FOUND, b"no such library\n", "text/plain")
            return
        req.send_body(HTTPStatus.OK, path.read_bytes(), "application/javascript; charset=utf-8")

    @router.route("GET", WORKSPACE_HOST, r"/e2e/picture\.svg")
    def picture(req):
        req.send_body(HTTPStatus.OK, PICTURE, "image/svg+xml")

    @router.route("GET", AUTH_HOST, r"/auth/v1/authorize")
    def authorize(req):
        # Hosted services send the browser on to their own page at once.
        query = req.path.partition("?")[2]
        req.send_body(HTTPStatus.FOUND, b"", "text/plain",
                      {"Location": CONSENT + (f"?{query}" if query else "")})

    @router.route("GET", AUTH_HOST, r"/e2e/consent")
    def consent(req):
        req.send_page("auth.html")

    @router.route("GET", OUTSIDE_HOST, r"/e2e/redirect")
    def redirect(req):
        to = parse_qs(urlsplit(req.path).query).get("to", ["/"])[0]
        req.send_body(HTTPStatus.FOUND, b"", "text/plain", {"Location": to})

    @router.route("GET", OUTSIDE_HOST, r"/e2e/hang")
    def hang(req):
        time.sleep(60)
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")

    @router.route("GET", WORKSPACE_HOST, r"/api/logout")
    def logout(req):
        req.send_body(HTTPStatus.OK, b"signed out\n", "text/plain")

    @router.route("GET", OUTSIDE_HOST, r"/e2e/attack-frame")
    def attack_frame(req):
        req.send_page("frame_attacks.html")

    @router.route("GET", None, r"(?:/app/kestrino)?/e2e/attachment/([\w.-]+)")
    def attachment(req):
        name = req.match.group(1)
        req.send_body(HTTPStatus.OK, attachment_body(name), "application/octet-stream",
                      {"Content-Disposition": f'attachment; filename="{name}"'})
