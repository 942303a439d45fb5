#!/usr/bin/env python3
"""Shared video and sound play in the window: each format a workspace's files come in, played to
its end from the workspace, with the decoders the package brings (gstreamer1.0-libav for H.264
and AAC; the base and good plug-ins for the rest).

    test_media.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The files are one second of a test picture and a tone (service/media/, made by its
make-media.sh); the page (service/pages/media.html) plays each and reports how far it got. The
sound goes to a sound server of the sandbox's own.
"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import driver  # noqa: E402

# name, the type a page asks canPlayType about, whether it has a picture
FORMATS = [
    ("h264-aac.mp4", 'video/mp4; codecs="avc1.42E01E, mp4a.40.2"', True),
    ("h264-aac.mov", "video/quicktime", True),
    ("vp8-vorbis.webm", 'video/webm; codecs="vp8, vorbis"', True),
    ("vp9-opus.webm", 'video/webm; codecs="vp9, opus"', True),
    ("aac.m4a", 'audio/mp4; codecs="mp4a.40.2"', False),
    ("sound.mp3", "audio/mpeg", False),
    ("vorbis.ogg", 'audio/ogg; codecs="vorbis"', False),
    ("opus.ogg", 'audio/ogg; codecs="opus"', False),
]


def setUpModule():
    driver.enter()


class PlaybackTest(driver.AppCase):
    routes = (HERE / "service" / "media_pages.py", driver.NAVIGATION_ROUTES)
    start_path = "/app/kestrino/e2e/media"
    accessible = False

    @classmethod
    def prepare(cls):
        cls.box.start_sound_server()

    def test_each_format_a_workspace_shares_plays_to_its_end(self):
        page = self.fresh_page()
        outcomes = {}
        for name, content_type, picture in FORMATS:
            outcome = self.driver.send(page, f"the playback of {name}", timeout=30, do="play",
                                       name=name, type=content_type)["value"]
            outcomes[name] = outcome
            with self.subTest(name):
                self.assertIn(outcome["canPlayType"], ("maybe", "probably"), outcome)
                self.assertEqual((outcome["play"], outcome["end"]), ("started", "ended"), outcome)
                self.assertGreaterEqual(outcome["currentTime"], 0.9, outcome)
                self.assertEqual((outcome["width"], outcome["height"]),
                                 (96, 64) if picture else (0, 0), outcome)
        print("playback:", outcomes, file=sys.stderr)


if __name__ == "__main__":
    driver.main()
