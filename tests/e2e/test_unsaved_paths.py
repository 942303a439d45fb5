#!/usr/bin/env python3
"""Every way out of a page that holds unsaved work asks first: closing and quitting whichever way
the page asks to stay, the page's own navigation, and the engine's context menu; and that menu
offers only what fits one window on one service, in Japanese.

    test_unsaved_paths.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The page is service/pages/window.html; the edits are typed into its field by the user (real X
keys after a real click), and it asks to stay the way its "hold-leaving" command says. The
questions and the context menu are read through the accessibility bus.
"""

import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import LEAVE_QUESTION as QUESTION, STAY, WORKSPACE_ORIGIN  # noqa: E402

HERE = Path(__file__).resolve().parent
WAYS = ("prevent-default", "return-value", "return-string")
EDIT = "draft"
JAPANESE = re.compile(r"[\u3040-\u30ff\u3400-\u9fff]")


def setUpModule():
    driver.enter()


class UnsavedPathsTest(driver.WindowCase):
    routes = (HERE / "service" / "guard_pages.py", *driver.WindowCase.routes)

    def edited_page(self, way=None):
        """A fresh page the user has typed into, holding on to it the given way (the page's
        default, two ways at once, when None)."""
        page = self.fresh_page()
        self.driver.command(page, do="hold-leaving", **({"way": way} if way else {}))
        self.driver.click(page, "field-a")
        self.keys(*EDIT)
        self.wait_fields(page, "the user's edit", a=EDIT)
        # Whatever happens, the next case must be able to leave this page.
        self.addCleanup(lambda: self.app.running() and self.driver.command(
            page, do="release-leaving"))
        return page

    def question_or_fail(self, what, timeout=10):
        """The unsaved-work question, once shown; otherwise fails saying what became of the
        window (and ends the app, so that the next case starts from a clean one)."""
        try:
            return self.dialogs.wait(QUESTION, timeout=timeout)
        except (TimeoutError, sandbox.SandboxError):
            pass  # failed below, out of the handler, so the report shows one cause
        if not self.app.running():
            fate = f"the app quit (status {self.app.proc.returncode})"
        elif not self.main_window_visible():
            fate = "the window closed"
        else:
            loads = [r["href"] for r in self.driver.loads_since(self.asked_at)]
            fate = f"the page was left (loads: {loads})" if loads else "nothing was asked"
        self.app.stop()
        self.fail(f"{what}: no question, {fate}; the user's edits are gone")

    def stay(self, question, page, mark, what):
        question.press(STAY)
        self.dialogs.wait_gone(question)
        time.sleep(1.0)
        self.assertTrue(self.app.running(), f"{what}: {STAY} ended the app")
        self.assert_page_stays(page, mark, f"{what}, then {STAY}")
        self.assertEqual(self.driver.state(page)["a"], EDIT, f"{what}: the edit is gone")
        # Saved: the next case leaves this page without a question.
        self.driver.send(page, "the edits saved", do="release-leaving")

    def test_close_and_quit_ask_whichever_way_the_page_asks_to_stay(self):
        for way in WAYS:
            for keys, leave in (("ctrl+w", "このまま閉じる"), ("ctrl+q", "このまま終了")):
                with self.subTest(way=way, keys=keys):
                    page = self.edited_page(way)
                    self.asked_at = mark = self.driver.mark()
                    self.keys(keys)
                    question = self.question_or_fail(f"{keys} on a page asking to stay by {way}")
                    self.assertEqual(question.buttons(), [STAY, leave])
                    self.stay(question, page, mark, f"{keys} ({way})")

    def test_the_pages_own_navigation_while_it_holds_edits_asks_first(self):
        page = self.edited_page("prevent-default")
        self.asked_at = mark = self.driver.mark()
        self.driver.command(page, do="navigate",
                            url=f"{WORKSPACE_ORIGIN}/app/kestrino/e2e/window?moved=1")
        question = self.question_or_fail("the page's navigation to another workspace page")
        question.screenshot("navigation-question")
        self.assertEqual(question.buttons()[0], STAY)
        self.stay(question, page, mark, "the page's own navigation")

    def test_context_menu_reload_asks_first_or_is_not_offered(self):
        page = self.edited_page()
        self.addCleanup(self.app.stop)  # the bus keeps stale extents of a menu once shown
        popover, menu = self.open_context_menu(page, "plain")
        labels = [label for label, _ in self.shown_items(menu)] if menu else []
        reload = [label for label in labels
                  if label.replace("_", "") == "Reload" or "再読み込み" in label]
        if not reload:
            # Not offered: nothing to lose this way.
            if popover:
                self.close_menu(popover)
            return
        self.capture(popover, "context-menu")
        self.asked_at = mark = self.driver.mark()
        self.click_item(popover, menu, reload[0])
        question = self.question_or_fail(f"the context menu's {reload[0]!r}")
        self.assertEqual(question.buttons(), [STAY, "このまま再読み込み"])
        self.stay(question, page, mark, "the context menu's reload")

    def test_context_menu_opens_no_new_window_and_speaks_japanese(self):
        page = self.fresh_page()
        self.addCleanup(self.app.stop)
        popover, menu = self.open_context_menu(page, "link-image")
        self.assertIsNotNone(menu, "no context menu on a link with an image")
        self.capture(popover, "link-image-menu")
        labels = [label for label, _ in self.shown_items(menu)]
        self.assertNotEqual(labels, [], "the context menu shows no items")
        self.assertEqual([label for label in labels
                          if "New Window" in label or "新しいウィンドウ" in label], [],
                         f"items for a second window: {labels}")
        self.assertEqual([label for label in labels if not JAPANESE.search(label)], [],
                         f"items not in Japanese: {labels}")
        self.close_menu(popover)


if __name__ == "__main__":
    driver.main()
