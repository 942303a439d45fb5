"""Routes for the playback cases: the workspace page (service/pages/media.html) and the media
files of service/media/, served as the service serves a shared file, with their types."""

import re
from pathlib import Path

from service import WORKSPACE_HOST

MEDIA = Path(__file__).resolve().parent / "media"
TYPES = {".mp4": "video/mp4", ".mov": "video/quicktime", ".webm": "video/webm",
         ".m4a": "audio/mp4", ".mp3": "audio/mpeg", ".ogg": "audio/ogg"}


def register(router):
    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino/e2e/media-files/([a-z0-9.-]+)")
    def media_file(req):
        path = MEDIA / req.match.group(1)
        if path.suffix not in TYPES or not path.is_file():
            req.send_body(404, b"", "text/plain")
            return
        body = path.read_bytes()
        # The engine reads media in ranges, as from any file service.
        asked = re.fullmatch(r"bytes=(\d+)-(\d*)", req.headers.get("Range", ""))
        if not asked:
            req.send_body(200, body, TYPES[path.suffix], {"Accept-Ranges": "bytes"})
            return
        first = int(asked.group(1))
        last = min(int(asked.group(2) or len(body) - 1), len(body) - 1)
        if first > last:
            req.send_body(416, b"", "text/plain", {"Content-Range": f"bytes */{len(body)}"})
            return
        req.send_body(206, body[first:last + 1], TYPES[path.suffix],
                      {"Accept-Ranges": "bytes",
                       "Content-Range": f"bytes {first}-{last}/{len(body)}"})

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def media_page(req):
        req.send_page("media.html")
