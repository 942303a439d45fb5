"""Routes for the desktop cases: one workspace page (service/pages/desktop.html) that runs what
the test sends it through the command channel of service/workspace.py, and a page of another
origin (the authorization host) that the workspace page shows in a frame."""

from service import AUTH_HOST, WORKSPACE_HOST


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def desktop_page(req):
        req.send_page("desktop.html")

    @router.route("GET", AUTH_HOST, r"/e2e/desktop-frame")
    def desktop_frame(req):
        req.send_page("desktop_frame.html")
