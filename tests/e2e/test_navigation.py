#!/usr/bin/env python3
"""Navigation: the workspace stays in the window, every other address goes to the default browser
or mail client, frames load what they load, and no second window ever appears.

    test_navigation.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Every click is a real pointer click (xdotool) on an element of service/pages/navigation.html.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
from driver import OUTSIDE_ORIGIN, WORKSPACE_ORIGIN, Page  # noqa: E402
from service import OUTSIDE_HOST  # noqa: E402


def setUpModule():
    driver.enter()


class NavigationTest(driver.PageCase):
    def test_link_to_a_workspace_page_stays_in_the_window(self):
        page = self.fresh_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "link-workspace")
        load = self.driver.wait_load(mark, f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/second")
        self.assertNotEqual(load["detail"]["instance"], page.instance)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [])
        self.assertEqual(len(self.driver.visible_windows()), 1)

    def test_link_to_an_outside_site_opens_the_browser_and_sends_nothing_there(self):
        page = self.fresh_page()
        opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
        self.driver.click(page, "link-outside")
        self.assertEqual(self.driver.wait_opened(opened),
                         [f"{OUTSIDE_ORIGIN}/e2e/landing?via=link"])
        self.assert_page_stays(page, mark, "after a link to an outside site")
        self.assertEqual(self.driver.requests_to(OUTSIDE_HOST, start), [],
                         "the app itself requested the outside address")

    def test_mail_link_opens_the_mail_client_and_a_phone_link_does_nothing(self):
        page = self.fresh_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "link-mail")
        self.assertEqual(self.driver.wait_opened(opened),
                         ["mailto:team@kestrino.test?subject=Hello"])
        self.assert_page_stays(page, mark, "after a mail link")

        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "link-tel")
        self.driver.wait_report("the click on the phone link",
                                lambda r: (r.get("event") == "click"
                                           and r["detail"].get("id") == "link-tel"), mark)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [], "a phone link was handed on")
        self.assert_page_stays(page, mark, "after a phone link")

    def test_script_navigation_to_an_outside_site_ends_in_the_browser_only_on_a_click(self):
        page = self.fresh_page()
        outside = f"{OUTSIDE_ORIGIN}/e2e/landing?via=script"
        self.driver.send(page, "the button armed", do="arm", action="href", url=outside)
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "button-action")
        self.assertEqual(self.driver.wait_opened(opened), [outside])
        self.assert_page_stays(page, mark, "after the page sent itself to an outside site")
        # With no click before it, the page's script hands nothing over.
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.command(page, do="navigate", url=outside + "-unclicked")
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [], "opened without the user's click")
        self.assert_page_stays(page, mark, "after the page's unclicked navigation outside")

    def test_frame_loads_an_outside_site_inside_and_never_opens_the_browser(self):
        opened, mark = len(self.box.opened()), self.driver.mark()
        page = self.fresh_page("/app/kestrino/e2e/frames")

        def frame_load(href):
            return lambda r: (r.get("event") == "load" and r.get("host") == OUTSIDE_HOST
                              and r.get("href") == href and r["detail"].get("framed") is True)

        self.driver.wait_report("the frame's outside page",
                                frame_load(f"{OUTSIDE_ORIGIN}/e2e/frame"), mark)

        mark = self.driver.mark()
        self.driver.click(page, "frame", hover_host=OUTSIDE_HOST)
        self.driver.wait_report("the next outside page, in the frame",
                                frame_load(f"{OUTSIDE_ORIGIN}/e2e/frame?step=2"), mark)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [], "a frame's page went to the browser")
        self.assert_page_stays(page, mark, "after a link in the frame")

    def test_new_window_requests_for_workspace_pages_load_in_the_same_window(self):
        page = self.fresh_page()
        windows = self.driver.visible_windows()
        self.assertEqual(len(windows), 1)
        opened = len(self.box.opened())

        mark = self.driver.mark()
        self.driver.click(page, "link-blank-workspace")
        page = Page(self.driver.wait_load(
            mark, f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/opened?via=blank"))

        mark = self.driver.mark()
        self.driver.click(page, "button-open-workspace")
        self.driver.wait_load(mark, f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/opened?via=open")

        time.sleep(self.quiet_seconds)
        self.assertEqual(self.driver.visible_windows(), windows, "a second window appeared")
        self.assertEqual(self.box.opened()[opened:], [])

    def test_new_window_requests_for_outside_sites_open_the_browser(self):
        page = self.fresh_page()
        windows = self.driver.visible_windows()
        self.assertEqual(len(windows), 1)
        start = time.time()
        for element, via in (("link-blank-outside", "blank"), ("button-open-outside", "open")):
            with self.subTest(element):
                opened, mark = len(self.box.opened()), self.driver.mark()
                self.driver.click(page, element)
                self.assertEqual(self.driver.wait_opened(opened),
                                 [f"{OUTSIDE_ORIGIN}/e2e/landing?via={via}"])
                self.assert_page_stays(page, mark, f"after {element}")
        self.assertEqual(self.driver.visible_windows(), windows, "a second window appeared")
        self.assertEqual(self.driver.requests_to(OUTSIDE_HOST, start), [],
                         "the app itself requested the outside address")


if __name__ == "__main__":
    driver.main()
