"""Routes for the playback cases: the workspace page (service/pages/media.html) and the media
files of service/media/, served as the service serves a shared file, with their types."""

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
        req.send_ranged(path.read_bytes(), TYPES[path.suffix])

    @router.route("GET", WORKSPACE_HOST, r"/app/kestrino(/.*)?")
    def media_page(req):
        req.send_page("media.html")
