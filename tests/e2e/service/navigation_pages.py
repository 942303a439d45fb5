"""Routes for the navigation and sign-in cases: test pages in the workspace, an outside site, and
a command channel from the test to the page shown.

Every workspace address is served the navigation page (service/pages/navigation.html), the
workspace address itself included, so whatever the app shows of the workspace can be driven.
The test posts a command to /e2e/command; the page with that command's instance id picks it up
by long polling and answers with a "pong" report where the command asks for one.
"""

import json
import threading
from http import HTTPStatus

from service import OUTSIDE_HOST, WORKSPACE_HOST

# A page whose poll is cut short by a navigation asks again; a long wait only costs a thread.
POLL_SECONDS = 15

_commands = []  # dicts with "seq" and "instance", in order
_changed = threading.Condition()


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def navigation_page(req):
        req.send_page("navigation.html")

    @router.route("GET", OUTSIDE_HOST, r"/e2e/(landing|frame)")
    def outside_page(req):
        req.send_page("outside.html")

    @router.route("POST", WORKSPACE_HOST, r"/e2e/command")
    def post_command(req):
        try:
            command = json.loads(req.read_body() or b"null")
        except (ValueError, UnicodeDecodeError):
            command = None
        if not isinstance(command, dict) or not isinstance(command.get("instance"), str):
            req.send_body(HTTPStatus.BAD_REQUEST, b"expected a JSON object with an instance\n",
                          "text/plain")
            return
        with _changed:
            command["seq"] = len(_commands) + 1
            _commands.append(command)
            _changed.notify_all()
        req.send_body(HTTPStatus.OK, json.dumps({"seq": command["seq"]}).encode(),
                      "application/json")

    @router.route("GET", WORKSPACE_HOST, r"/e2e/command")
    def poll_commands(req):
        instance = (req.query.get("instance") or [""])[0]
        try:
            after = int((req.query.get("after") or ["0"])[0])
        except ValueError:
            after = 0

        def waiting():
            return [c for c in _commands if c["instance"] == instance and c["seq"] > after]

        with _changed:
            _changed.wait_for(waiting, timeout=POLL_SECONDS)
            found = waiting()
        req.send_body(HTTPStatus.OK, json.dumps(found).encode(), "application/json")
