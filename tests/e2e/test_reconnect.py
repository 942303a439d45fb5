#!/usr/bin/env python3
"""Reconnecting: when the service cannot be reached the window shows its reconnect view over
the page, and "再接続" brings the workspace back once the service answers again; a download
the app decided on itself is no failure.

    test_reconnect.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The service is made unreachable by service/window_pages.py, which then answers every workspace
page with a reset connection. The view's texts and button are read through the accessibility
bus; the button is pressed with a real pointer click.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import FAILURE_BODY, RECONNECT, SAVE_TITLE, WORKSPACE_ORIGIN  # noqa: E402


def setUpModule():
    driver.enter()


class ReconnectTest(driver.WindowCase):
    def tearDown(self):
        self.box.post("/e2e/window/outage?down=0")

    def refused(self):
        return [r["refused"] for r in self.box.requests() if "refused" in r]

    def wait_reconnect_view(self, name):
        sandbox.wait_until(self.failure_shown, 30, "the reconnect view")
        view = self.main_window_node()
        self.assertIn(FAILURE_BODY, view.texts())
        self.assertIn(RECONNECT, view.buttons())
        share = self.driver.page_share(name)
        self.assertLess(share, 0.02, "the page still shows beside the reconnect view")
        return view

    def reconnect(self, expected_href):
        """With the service back, 再接続 loads expected_href and the view goes."""
        self.box.post("/e2e/window/outage?down=0")
        mark = self.driver.mark()
        self.main_window_node().press(RECONNECT)
        load = self.driver.wait_load(mark, expected_href)
        sandbox.wait_until(lambda: not self.failure_shown(), 15, "the reconnect view to go")
        share = self.driver.page_share(self.id().rsplit(".", 1)[-1] + "-reconnected")
        self.assertGreater(share, 0.3, "the page is not back in the window")
        self.driver.ping(driver.Page(load))

    def test_unreachable_service_shows_the_reconnect_view_until_reconnect_succeeds(self):
        page = self.fresh_page()
        self.assertFalse(self.failure_shown(), "the reconnect view shows over a loaded page")

        self.box.post("/e2e/window/outage?down=1")
        target = f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/window?after=outage"
        self.driver.command(page, do="navigate", url=target)
        view = self.wait_reconnect_view("reconnect-view")

        # Still unreachable: pressing it tries again and the view stays.
        tried = len(self.refused())
        view.press(RECONNECT)
        sandbox.wait_until(lambda: len(self.refused()) > tried, 20, "a new attempt after 再接続")
        time.sleep(2)
        self.assertTrue(self.failure_shown(), "the reconnect view went while nothing loaded")

        # Reconnecting reloads the address the window still holds: the last page it showed.
        self.reconnect(page.href)

    def test_the_reconnect_view_takes_the_keyboard_from_the_page_and_gives_it_back(self):
        page = self.fresh_page()
        self.driver.command(page, do="focus", id="field-a")
        self.assertEqual(self.driver.state(page)["focused"], "field-a")
        self.box.post("/e2e/window/outage?down=1")
        self.driver.command(page, do="navigate",
                            url=f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/window?after=keys")
        self.wait_reconnect_view("reconnect-view-keys")
        # Typing lands nowhere in the page behind the view; the keyboard is on 再接続, so
        # Space presses it (the service is still down: another attempt, and the view stays).
        self.keys("k", "e", "y")
        self.assertEqual(self.driver.state(page)["a"], "", "keys reached the page behind the view")
        tried = len(self.refused())
        self.keys("space")
        sandbox.wait_until(lambda: len(self.refused()) > tried, 20, "an attempt from Space")

        self.box.post("/e2e/window/outage?down=0")
        mark = self.driver.mark()
        self.keys("space")
        back = driver.Page(self.driver.wait_load(mark, page.href))
        sandbox.wait_until(lambda: not self.failure_shown(), 15, "the reconnect view to go")
        # Once the page has its field focused, not before: the keys would beat the command.
        self.driver.send(back, "the field focused", do="focus", id="field-b")
        self.keys("o", "k")
        sandbox.wait_until(lambda: self.driver.state(back)["b"] == "ok", 10,
                           "keys in the page again")

    def test_launch_without_the_service_reconnects_to_the_workspace(self):
        self.app.stop()
        self.box.post("/e2e/window/outage?down=1")
        type(self).launch(first_load=False)
        sandbox.wait_until(lambda: "/app/kestrino" in self.refused(), 60,
                           "the first load refused")
        self.wait_reconnect_view("launch-reconnect-view")
        self.reconnect(sandbox.WORKSPACE_URL)

    def test_download_from_a_page_response_is_no_failure(self):
        page = self.fresh_page()
        mark = self.driver.mark()
        self.driver.click(page, "link-attachment")
        dialog = self.dialogs.wait(SAVE_TITLE)
        dialog.screenshot("attachment-save-dialog")
        self.cancel_save_dialog(dialog)
        time.sleep(self.quiet_seconds)
        self.assertFalse(self.failure_shown(), "a download showed the reconnect view")
        self.assert_page_stays(page, mark, "after an attachment's download was cancelled")
        self.assertEqual(self.dialogs.shown(), {})


if __name__ == "__main__":
    driver.main()
