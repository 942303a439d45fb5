"""Routes for the desktop cases: one workspace page (service/pages/desktop.html) that runs what
the test sends it through the command channel of service/workspace.py, and a page of another
origin (the authorization host, or the outside site) that the workspace page shows in a frame.

desktop.html?frame=ALLOW gives its frame that allow attribute once the page has loaded;
&site=outside puts the outside site in it, &site=workspace the workspace's own origin, and
&markup=1 writes the frame, its allow attribute and address into the markup as served instead."""

import html

from service import AUTH_HOST, OUTSIDE_HOST, WORKSPACE_HOST

FRAME_HOSTS = {"auth": AUTH_HOST, "outside": OUTSIDE_HOST, "workspace": WORKSPACE_HOST}
EMPTY_FRAME = b'<iframe class="target" id="frame"'


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def desktop_page(req):
        if not (req.query.get("markup") or [""])[0]:
            req.send_page("desktop.html")
            return
        allow = (req.query.get("frame") or [""])[0]
        host = FRAME_HOSTS[(req.query.get("site") or ["auth"])[0]]
        framed = (f'<iframe class="target" id="frame" allow="{html.escape(allow)}" '
                  f'src="https://{host}/e2e/desktop-frame"').encode()
        req.send_page("desktop.html", replacements={EMPTY_FRAME: framed})

    for host in FRAME_HOSTS.values():
        @router.route("GET", host, r"/e2e/desktop-frame")
        def desktop_frame(req):
            req.send_page("desktop_frame.html")
