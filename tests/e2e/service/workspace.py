"""Default routes: the demo workspace, the authorization host, the test pages' shared script,
the page report sink and the command channel from a test to the page it drives.

Every test page and frame loads /e2e/page.js (service/pages/page.js), from whichever host
serves it. The test posts a command to /e2e/command; the page with that command's instance id
picks it up by long polling and answers with a "pong" report where the command asks for one.
"""

import json
import threading
from http import HTTPStatus

from service import AUTH_HOST, WORKSPACE_HOST, chat_data

# Fields a page may send; anything else is dropped so a report line stays predictable.
REPORT_FIELDS = ("event", "href", "userAgent", "title", "visibility", "detail")
# A page whose poll is cut short by a navigation asks again; a long wait only costs a thread.
POLL_SECONDS = 15

_commands = []  # dicts with "seq" and "instance", in order
_changed = threading.Condition()


def read_object(req, key):
    """The request's JSON object if it names a string `key`; otherwise answers 400 and returns
    None."""
    try:
        data = json.loads(req.read_body() or b"null")
    except (ValueError, UnicodeDecodeError):
        data = None
    if isinstance(data, dict) and isinstance(data.get(key), str):
        return data
    req.send_body(HTTPStatus.BAD_REQUEST, f"expected a JSON object with an {key}\n".encode(),
                  "text/plain")
    return None


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def workspace(req):
        req.send_page("workspace.html",
                      replacements={b"@WORKSPACE_NAME@": chat_data.WORKSPACE_NAME.encode(),
                                    b"@CHAT_DATA@": chat_data.as_json().encode()})

    @router.route("GET", None, r"/e2e/page\.js")
    def page_script(req):
        req.send_page("page.js", content_type="text/javascript; charset=utf-8")

    @router.route("POST", None, r"/e2e/report")
    def report(req):
        data = read_object(req, "event")
        if data is None:
            return
        record = {k: data[k] for k in REPORT_FIELDS if k in data}
        record["host"] = req.host
        req.service.reports.append(record)
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")

    @router.route("POST", WORKSPACE_HOST, r"/e2e/command")
    def post_command(req):
        command = read_object(req, "instance")
        if command is None:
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

    @router.route("GET", AUTH_HOST, r"/.*")
    def authorization(req):
        req.send_page("auth.html")
