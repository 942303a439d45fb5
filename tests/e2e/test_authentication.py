#!/usr/bin/env python3
"""Authentication: the workspace page's authorize address goes to the default browser as the
service's bridge page, and the callback address the desktop hands back completes the
authentication in the window.

    test_authentication.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The session is the one the app runs itself: the default browser (the recorder) only receives the
bridge address; the browser's final redirect to kestrino:// is played by `gio open`, through a
desktop file for the binary under test, or by launching the binary with the address.
"""

import sys
import time
from pathlib import Path
from urllib.parse import urlsplit

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import BRIDGE, Page, authorize_address, split_bridge  # noqa: E402


def setUpModule():
    driver.enter()


class AuthenticationTest(driver.PageCase):
    extra_hosts = ()
    handles_callbacks = True
    start_path = "/app/kestrino/e2e/sign-in"

    def start_authentication(self, page, challenge, by_click=False):
        """The page asks to authenticate; checks what the user sees and returns the bridge
        address."""
        authorize = authorize_address(challenge)
        opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
        if by_click:
            self.driver.set_link(page, "link-custom", authorize)
            self.driver.click(page, "link-custom")
        else:
            # The page's own script, on the user's click.
            self.driver.send(page, "the button armed", do="arm", action="href", url=authorize)
            self.driver.click(page, "button-action")
        handed = self.driver.wait_opened(opened)
        self.assertEqual(len(handed), 1, f"one authentication, these hand-offs: {handed}")
        self.assertEqual(urlsplit(handed[0]).fragment, "")
        self.assertEqual(split_bridge(handed[0]), (BRIDGE, [("authorize", authorize)]))
        self.assert_page_stays(page, mark, "after the page asked to authenticate")
        if by_click:
            self.assertEqual(self.driver.requests_to(sandbox.AUTH_HOST, start), [],
                             "a clicked authorize link reached the authorization host")
        return handed[0]

    def test_authorize_address_opens_the_bridge_page_in_the_browser(self):
        page = self.fresh_page()
        self.start_authentication(page, "abc")

    def test_callback_from_the_desktop_loads_the_workspace_with_the_code(self):
        page = self.fresh_page()
        self.start_authentication(page, "abc")
        mark = self.driver.mark()
        self.deliver("kestrino://oauth?code=abc")
        self.assert_only_load(mark, f"{sandbox.WORKSPACE_URL}?code=abc", "after the callback")

    def test_refused_callback_loads_the_workspace_with_access_denied(self):
        page = self.fresh_page()
        self.start_authentication(page, "refused")
        mark = self.driver.mark()
        self.deliver("kestrino://oauth?state=1", through_desktop=False)
        self.assert_only_load(mark, f"{sandbox.WORKSPACE_URL}?error=access_denied",
                              "after a callback without a code")

    def test_callback_after_the_authentication_ended_is_dropped(self):
        page = self.fresh_page()
        # Two authentications, the second replacing the first; the browser cannot tell their
        # tabs apart, so one callback ends the current one and nothing is left for a second
        # callback.
        self.start_authentication(page, "first")
        self.start_authentication(page, "second", by_click=True)
        mark = self.driver.mark()
        self.deliver("kestrino://oauth?code=abc")
        done = Page(self.driver.wait_load(mark, f"{sandbox.WORKSPACE_URL}?code=abc"))

        time.sleep(self.quiet_seconds)
        mark = self.driver.mark()
        self.deliver("kestrino://oauth?code=late")
        time.sleep(self.quiet_seconds)
        self.assert_page_stays(done, mark, "after a callback with no authentication running")


if __name__ == "__main__":
    driver.main()
