#!/usr/bin/env python3
"""Launch: the app opens the workspace, draws it, and tells it when the app is active again.

    test_launch.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The binary may also come from KESTRINO_BINARY; without either, the newest build*/kestrino of
this checkout is used (driver.py).
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402

SIDEBAR_RGB = (0x1D, 0x4B, 0x5A)  # --side in service/pages/workspace.html


def setUpModule():
    driver.enter()


class LaunchTest(driver.AppCase):
    """On the workspace page of the stand-in's defaults (service/pages/workspace.html)."""

    routes = ()
    accessible = False

    @classmethod
    def setUpClass(cls):
        cls.start_sandbox()
        cls.load = cls.launch()

    def test_opens_the_workspace_with_the_app_user_agent(self):
        self.assertEqual(self.load["href"], sandbox.WORKSPACE_URL)
        self.assertIn("KestrinoMac/", self.load["userAgent"])
        # The service sees the same agent on the request itself, not only in the page's script.
        pages = [r for r in self.box.requests()
                 if r.get("host") == sandbox.WORKSPACE_HOST and r.get("path") == "/app/kestrino"]
        self.assertTrue(pages, "the workspace page was never requested")
        self.assertEqual(pages[0]["method"], "GET")
        self.assertIn("KestrinoMac/", pages[0]["headers"].get("user-agent", ""))

    def test_window_shows_the_page(self):
        shot = self.box.screenshot(self.window, name="launch")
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
        box = self.box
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
        processes = self.box.web_processes()
        self.assertTrue(processes, "no WebKit web content process found")
        for pid, separate in processes.items():
            self.assertLessEqual({"mnt", "net", "pid"}, separate,
                                 f"web process {pid} shares namespaces with the app")


if __name__ == "__main__":
    driver.main()
