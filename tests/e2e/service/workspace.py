"""Default routes: the demo workspace, the authorization host and the page report sink."""

import json
from http import HTTPStatus

from service import AUTH_HOST, WORKSPACE_HOST

# Fields a page may send; anything else is dropped so a report line stays predictable.
REPORT_FIELDS = ("event", "href", "userAgent", "title", "visibility", "detail")


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def workspace(req):
        req.send_page("workspace.html")

    @router.route("POST", None, r"/e2e/report")
    def report(req):
        try:
            data = json.loads(req.read_body() or b"null")
        except (ValueError, UnicodeDecodeError):
            data = None
        if not isinstance(data, dict) or not isinstance(data.get("event"), str):
            req.send_body(HTTPStatus.BAD_REQUEST, b"expected a JSON object with an event\n",
                          "text/plain")
            return
        record = {k: data[k] for k in REPORT_FIELDS if k in data}
        record["host"] = req.host
        req.service.reports.append(record)
        req.send_body(HTTPStatus.NO_CONTENT, b"", "text/plain")

    @router.route("GET", AUTH_HOST, r"/.*")
    def authorization(req):
        req.send_page("auth.html")
