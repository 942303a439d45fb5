#!/usr/bin/env python3
"""Launch: the app opens the workspace, draws it, and tells it when the app is active again.

    test_launch.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The binary may also come from KESTRINO_BINARY; without either, the newest build*/kestrino of
this checkout is used.
"""

import argparse
import os
import sys
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import sandbox  # noqa: E402

BINARY_ENV = "KESTRINO_BINARY"
ARTIFACTS_ENV = "KESTRINO_E2E_ARTIFACTS"
SIDEBAR_RGB = (0x1D, 0x4B, 0x5A)  # --side in service/pages/workspace.html
ROOT = None


def binary():
    given = os.environ.get(BINARY_ENV)
    if given:
        return Path(given)
    built = sorted(HERE.parents[1].glob("build*/kestrino"), key=lambda p: p.stat().st_mtime)
    if not built:
        raise RuntimeError(f"no kestrino binary: pass --binary or set {BINARY_ENV}")
    return built[-1]


def setUpModule():
    global ROOT
    ROOT = sandbox.enter_namespace()  # outside, this re-runs the whole command in the sandbox


class LaunchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = sandbox.Sandbox(ROOT, artifacts=os.environ.get(ARTIFACTS_ENV))
        cls.addClassCleanup(cls.sandbox.stop)
        cls.sandbox.start()
        cls.app = cls.sandbox.launch(binary(), ["--skip-updates"])
        # The first WebKit start under Xvfb with a software renderer takes a few seconds.
        cls.load = cls.sandbox.wait_for_report("load", timeout=60, app=cls.app)
        cls.window = cls.app.window(timeout=30)

    def test_opens_the_workspace_with_the_app_user_agent(self):
        self.assertEqual(self.load["href"], sandbox.WORKSPACE_URL)
        self.assertIn("KestrinoMac/", self.load["userAgent"])
        # The service sees the same agent on the request itself, not only in the page's script.
        pages = [r for r in self.sandbox.requests()
                 if r.get("host") == sandbox.WORKSPACE_HOST and r.get("path") == "/app/kestrino"]
        self.assertTrue(pages, "the workspace page was never requested")
        self.assertEqual(pages[0]["method"], "GET")
        self.assertIn("KestrinoMac/", pages[0]["headers"].get("user-agent", ""))

    def test_window_shows_the_page(self):
        shot = self.sandbox.screenshot(self.window, name="launch")
        self.assertGreaterEqual(shot.width, 640)
        self.assertGreaterEqual(shot.height, 480)
        # The lower part of the window is page content whatever bars the app puts on top.
        content = shot.crop(0, shot.height // 3, shot.width, shot.height - shot.height // 3)
        histogram = content.color_histogram()
        dominant = max(histogram.values()) / sum(histogram.values())
        self.assertGreater(len(histogram), 50, "the window's content is nearly one colour")
        self.assertLess(dominant, 0.9, "the window's content is nearly one colour")
        # The page's sidebar colour: the page itself was drawn, not an error or blank view.
        self.assertGreater(content.share_near(SIDEBAR_RGB), 0.03,
                           "the workspace's sidebar is not on screen")

    def test_becoming_active_again_resumes_the_page_once(self):
        box = self.sandbox
        box.focus(self.window)
        # Whatever this first activation delivers, wait until the reports have settled.
        settled = len(box.reports())
        for _ in range(10):
            time.sleep(1.0)
            if len(box.reports()) == settled:
                break
            settled = len(box.reports())
        else:
            self.fail(f"the page keeps reporting: {box.reports()[-5:]}")

        other = box.focus_elsewhere()
        self.assertEqual(box.focused_window(), other)
        time.sleep(1.5)
        self.assertEqual([r for r in box.reports()[settled:] if r["event"] == "native-resume"], [],
                         "the page was resumed when the app became inactive")

        box.focus(self.window)
        resume = box.wait_for_report("native-resume", after=settled, timeout=20, app=self.app)
        self.assertEqual(resume["href"], sandbox.WORKSPACE_URL)
        time.sleep(1.5)
        resumes = [r for r in box.reports()[settled:] if r["event"] == "native-resume"]
        self.assertEqual(len(resumes), 1, f"one activation, several resumes: {resumes}")

    def test_web_content_runs_in_webkit_sandbox(self):
        processes = self.sandbox.web_processes()
        self.assertTrue(processes, "no WebKit web content process found")
        for pid, separate in processes.items():
            self.assertLessEqual({"mnt", "net", "pid"}, separate,
                                 f"web process {pid} shares namespaces with the app")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--binary")
    parser.add_argument("--artifacts")
    known, rest = parser.parse_known_args()
    if known.binary:
        os.environ[BINARY_ENV] = str(Path(known.binary).resolve())
    if known.artifacts:
        os.environ[ARTIFACTS_ENV] = str(Path(known.artifacts).resolve())
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
