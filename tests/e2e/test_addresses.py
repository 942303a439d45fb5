#!/usr/bin/env python3
"""Address rules the other cases leave out: a download link of the workspace's own site, the
service's privacy page, a local file link and an authentication callback that nobody waits for.

    test_addresses.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Every click is a real pointer click on service/pages/window.html.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
from driver import SAVE_TITLE, WORKSPACE_ORIGIN  # noqa: E402

PRIVACY = f"{WORKSPACE_ORIGIN}/privacy"


def setUpModule():
    driver.enter()


class AddressTest(driver.WindowCase):
    def test_download_link_outside_the_workspace_path_asks_where_to_save(self):
        page = self.fresh_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "link-download")
        dialog = self.dialogs.wait(SAVE_TITLE)
        dialog.screenshot("download-link-save-dialog")
        name_field = dialog.find(lambda n: n.role == "text box")
        self.assertEqual(name_field.text(), "summary.txt")
        self.cancel_save_dialog(dialog)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [], "a download link went to the browser")
        self.assert_page_stays(page, mark, "after a download link")

    def test_privacy_page_of_the_service_opens_in_the_browser(self):
        page = self.fresh_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "link-privacy")
        self.assertEqual(self.driver.wait_opened(opened), [PRIVACY])
        self.assert_page_stays(page, mark, "after the privacy link")

    def test_local_file_link_does_nothing(self):
        page = self.fresh_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        self.driver.click(page, "link-file")
        self.driver.wait_report("the click on the file link",
                                lambda r: (r.get("event") == "click"
                                           and r["detail"].get("id") == "link-file"), mark)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [], "a file link was handed on")
        self.assertEqual(self.dialogs.shown(), {}, "a file link opened a window")
        self.assert_page_stays(page, mark, "after a file link")

    def test_callback_without_an_authentication_running_changes_nothing(self):
        page = self.fresh_page()
        opened, mark = len(self.box.opened()), self.driver.mark()
        status, stderr = self.box.launch_again(driver.binary(),
                                               ["kestrino://oauth?code=x"])
        self.assertEqual(status, 0, stderr)
        time.sleep(self.quiet_seconds)
        self.assertEqual(self.box.opened()[opened:], [])
        self.assert_page_stays(page, mark, "after a callback with no authentication running")


if __name__ == "__main__":
    driver.main()
