#!/usr/bin/env python3
"""The page as a screen reader meets it: the workspace's heading and link read through the
accessibility bus under the main window, and the link followed through its accessible action.

    test_accessibility.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Debian 12's WebKitGTK puts nothing of the page on the bus (the web view is an empty node there),
so the case runs on Debian 13 and later only.
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import accessibility  # noqa: E402
import driver  # noqa: E402
import sandbox  # noqa: E402

HEADING = "ワークスペース"
LINK_TEXT = "set by the test"  # service/pages/interaction.html


def setUpModule():
    driver.enter()


@unittest.skipIf(sandbox.ON_DEBIAN_12, "Debian 12's WebKitGTK does not expose the page")
class PageOnTheBusTest(driver.InteractionCase):
    def main_window_node(self):
        windows = [w for w in self.dialogs.bus.windows() if w.label == sandbox.APP_TITLE]
        self.assertEqual(len(windows), 1, "one main window on the bus")
        return accessibility.Dialog(self.box, self.window, windows[0])

    @staticmethod
    def name_of(node):
        """What a screen reader says for it: its name, or the text it holds."""
        return node.label or node.text()

    def test_heading_and_link_are_read_and_the_link_followed_by_its_action(self):
        page = self.fresh_page()
        target = f"{sandbox.WORKSPACE_URL}/e2e/interaction?followed=1"
        self.driver.set_link(page, "link", target)
        window = self.main_window_node()

        document = sandbox.wait_until(
            lambda: window.find(lambda n: n.role == "document web"), 15,
            "the page's document under the main window", interval=0.5)
        reader = accessibility.Dialog(self.box, self.window, document)
        heading = reader.find(lambda n: n.role == "heading")
        self.assertIsNotNone(heading, "no heading in the page's document")
        self.assertEqual(self.name_of(heading), HEADING)
        link = reader.find(lambda n: n.role == "link")
        self.assertIsNotNone(link, "no link in the page's document")
        self.assertEqual(self.name_of(link), LINK_TEXT)

        actions = link.actions()
        self.assertTrue(actions, "the link has no accessible action")
        mark = self.driver.mark()
        link.do_action(actions[0])
        loaded = self.driver.wait_load(mark, target)
        self.assertNotEqual(loaded["detail"]["instance"], page.instance)


if __name__ == "__main__":
    driver.main()
