#!/usr/bin/env python3
"""Navigations the workspace page starts by script are decided before their request leaves: an
authentication started by a real client library, the cancellation address, outside addresses;
and the authentication's result reaches the page as the service wrote it.

    test_script_navigation.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The authorization host answers its authorize address as hosted services do, with a 302 to its
consent page (service/guard_pages.py), so a window that requests the address itself ends up
with the consent page, not with an authentication. The client library is the one in
service/pages/vendor/, as published.
"""

import sys
import time
from pathlib import Path
from urllib.parse import parse_qsl, urlsplit

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import BRIDGE, OUTSIDE_ORIGIN, authorize_address, split_bridge  # noqa: E402
from service import OUTSIDE_HOST  # noqa: E402

HERE = Path(__file__).resolve().parent
CANCELLATION = f"{sandbox.WORKSPACE_URL}?native_auth=cancel"


def setUpModule():
    driver.enter()


class ScriptNavigationTest(driver.PageCase):
    routes = (HERE / "service" / "guard_pages.py", driver.NAVIGATION_ROUTES)
    handles_callbacks = True
    start_path = "/app/kestrino/e2e/script"

    def requests_for(self, host, path_prefix, since_time):
        return [f"{r['method']} {r['path']}" for r in self.driver.requests_to(host, since_time)
                if r.get("path", "").startswith(path_prefix)]

    def bridged_authorization(self, handed):
        """The authorize address inside the one bridge address handed to the browser."""
        self.assertEqual(len(handed), 1, f"expected one bridge page in the browser, got {handed}")
        bridge, items = split_bridge(handed[0])
        self.assertEqual(bridge, BRIDGE, f"the browser got {handed[0]}, not the bridge page: "
                                         "no authentication began")
        self.assertEqual([name for name, _ in items], ["authorize"], handed[0])
        return items[0][1]

    def test_authentication_by_a_client_library_opens_the_bridge_and_never_requests_authorize(
            self):
        page = self.fresh_page()
        self.driver.send(page, "the authentication button armed", do="arm",
                         action="library-sign-in", url=sandbox.WORKSPACE_URL)
        opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
        self.driver.click(page, "button-action")
        handed = self.driver.wait_opened(opened)
        authorize = self.bridged_authorization(handed)
        # The address is the library's own: the page reports what its call returned.
        built = self.driver.wait_report("the library's authentication call returning",
                                        lambda r: r.get("event") == "library-sign-in", mark,
                                        timeout=10)["detail"]
        self.assertEqual(built.get("error"), None)
        self.assertEqual(authorize, built["url"])
        query = dict(parse_qsl(urlsplit(authorize).query))
        self.assertEqual((query["provider"], query["redirect_to"], query["code_challenge_method"]),
                         ("google", sandbox.WORKSPACE_URL, "s256"))
        self.assertEqual(self.requests_for(sandbox.AUTH_HOST, "/auth/v1/authorize", start), [],
                         "the window itself requested the authorize address")
        self.assertEqual(self.requests_for(sandbox.AUTH_HOST, "/e2e/consent", start), [],
                         "the window followed the authorize address to the consent page")
        self.assert_page_stays(page, mark, "after the library's authentication call")

        # An authentication is running: its result comes back to the window.
        mark = self.driver.mark()
        self.deliver("kestrino://oauth?code=library")
        self.driver.wait_load(mark, f"{sandbox.WORKSPACE_URL}?code=library")

    def test_authentication_result_keeps_the_plus_the_service_wrote_for_a_space(self):
        page = self.fresh_page()
        # A clicked authorize link: the authentication starts however script navigations are
        # decided.
        authorize = authorize_address("plus")
        opened = len(self.box.opened())
        self.driver.set_link(page, "link-custom", authorize)
        self.driver.click(page, "link-custom")
        self.bridged_authorization(self.driver.wait_opened(opened))

        mark = self.driver.mark()
        self.deliver("kestrino://oauth?error=access_denied&error_description=The+user+denied")
        expected = f"{sandbox.WORKSPACE_URL}?error=access_denied&error_description=The+user+denied"
        sandbox.wait_until(lambda: self.driver.since(mark, "load"), 20, "the result's page load")
        time.sleep(1.0)
        loads = [r for r in self.driver.since(mark, "load")]
        self.assertEqual([r["href"] for r in loads], [expected],
                         "the result reached the page with other text than the service wrote")
        load = loads[0]
        self.assertEqual(dict(load["detail"]["params"]),
                         {"error": "access_denied", "error_description": "The user denied"},
                         "the page's URLSearchParams read another result")

    def test_cancellation_address_by_script_sends_nothing_and_the_page_stays(self):
        for command, how in (("navigate", "location.href"), ("replace", "location.replace")):
            with self.subTest(how):
                page = self.fresh_page()
                mark, start = self.driver.mark(), time.time()
                self.driver.command(page, do=command, url=CANCELLATION)
                time.sleep(self.quiet_seconds)
                self.assertEqual(self.requests_for(sandbox.WORKSPACE_HOST,
                                                   "/app/kestrino?native_auth=cancel", start), [],
                                 f"{how}: the cancellation address reached the service")
                self.assert_page_stays(page, mark, f"after {how} to the cancellation address")

    def test_outside_address_by_the_pages_own_script_opens_the_browser_and_sends_nothing(self):
        # A one-time link (confirmation, payment, magic sign-in) is used up by whoever requests
        # it first: only the browser may. Without the user's click, not even the browser.
        cases = (("button", "assign"), ("button", "href"), ("button", "replace"),
                 ("command", "navigate"), ("command", "replace"))
        for how, action in cases:
            with self.subTest(how=how, action=action):
                page = self.fresh_page()
                outside = f"{OUTSIDE_ORIGIN}/e2e/landing?via={how}-{action}"
                opened, mark, start = len(self.box.opened()), self.driver.mark(), time.time()
                if how == "button":
                    self.driver.send(page, "the button armed", do="arm", action=action,
                                     url=outside)
                    opened = len(self.box.opened())
                    self.driver.click(page, "button-action")
                    self.assertEqual(self.driver.wait_opened(opened), [outside])
                else:
                    self.driver.command(page, do=action, url=outside)
                    time.sleep(self.quiet_seconds)
                    self.assertEqual(self.box.opened()[opened:], [],
                                     f"{action} without a click reached the browser")
                self.assertEqual(self.requests_for(OUTSIDE_HOST, "/e2e/landing", start), [],
                                 f"the window itself requested {outside} before the browser")
                self.assert_page_stays(page, mark, f"after {how} {action} to an outside site")


if __name__ == "__main__":
    driver.main()
