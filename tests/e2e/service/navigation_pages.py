"""Routes for the navigation and authentication cases: test pages in the workspace and an outside
site.

Every workspace address is served the navigation page (service/pages/navigation.html), the
workspace address itself included, so whatever the app shows of the workspace can be driven
through the command channel (service/workspace.py).
"""

from service import OUTSIDE_HOST, WORKSPACE_HOST


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def navigation_page(req):
        req.send_page("navigation.html")

    @router.route("GET", OUTSIDE_HOST, r"/e2e/(landing|frame)")
    def outside_page(req):
        req.send_page("outside.html")
