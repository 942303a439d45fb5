#!/usr/bin/env python3
"""Leaving: closing the window or quitting while the page holds unsaved work asks the user first;
a closed window keeps its page and comes back as it was.

    test_leaving.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The page marks unsaved work the way the service's editor does, with a beforeunload listener that
cancels the event (service/pages/interaction.html, ?unsaved=1); ?hang=N keeps the listener busy
for N seconds instead.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402
from driver import LEAVE_QUESTION as QUESTION, STAY  # noqa: E402

QUESTION_BODY = ("今の変更が失われる可能性があります。"
                 "保存を待つか、内容を確認してから続けてください。")
UNSAVED = "/app/kestrino/e2e/editor?unsaved=1"


def setUpModule():
    driver.enter()


class LeavingTest(driver.InteractionCase):
    def ask(self, keys, leave_button):
        """Presses keys in the main window; returns the question once it is shown."""
        self.keys(keys)
        question = self.dialogs.wait(QUESTION)
        self.assertEqual(question.texts(), [QUESTION, QUESTION_BODY])
        self.assertEqual(question.buttons(), [STAY, leave_button])
        return question

    def assert_window_stays(self, page, counter, what):
        time.sleep(1.0)
        self.assertTrue(self.main_window_visible(), f"{what}: the window went away")
        state = self.driver.state(page)
        self.assertEqual(state["counter"], counter, f"{what}: the page lost its state")
        self.assertFalse(state["hidden"])

    def wait_exit_without_dialog(self, timeout=15):
        """The app's exit status, watching that it shows no dialog on the way."""
        deadline = time.monotonic() + timeout
        while self.app.running():
            self.assertEqual(self.dialogs.shown(), {}, "a dialog appeared")
            if time.monotonic() > deadline:
                raise TimeoutError(f"the app still runs {timeout} s after the quit")
            time.sleep(0.2)
        return self.app.wait(1)

    def test_close_with_unsaved_work_asks_and_the_window_comes_back_as_it_was(self):
        page = self.fresh_page(UNSAVED)
        for _ in range(3):
            self.driver.command(page, do="count")
        self.assertEqual(self.driver.state(page)["counter"], 3)

        question = self.ask("ctrl+w", "このまま閉じる")
        self.shot(question, "close-question")
        question.press(STAY)
        self.dialogs.wait_gone(question)
        self.assert_window_stays(page, 3, "after 編集に戻る")

        question = self.ask("ctrl+w", "このまま閉じる")
        question.press("このまま閉じる")
        sandbox.wait_until(lambda: not self.main_window_visible(), 10, "the window to close")
        self.dialogs.assert_none_for(1, "after このまま閉じる")
        self.assertTrue(self.app.running(), "closing the window ended the app")
        # The page lives on out of sight.
        self.assertTrue(self.driver.state(page)["hidden"])

        mark = self.driver.mark()
        status, stderr = self.box.launch_again(driver.binary(), ["--skip-updates"])
        self.assertEqual(status, 0, stderr[-2000:])
        self.main_window_back()
        self.assert_window_stays(page, 3, "after the second launch")
        self.assertEqual(self.driver.since(mark, "load"), [], "the page was loaded again")

    def test_quit_with_unsaved_work_asks_and_quits_only_when_told(self):
        page = self.fresh_page(UNSAVED)
        self.driver.command(page, do="count")

        question = self.ask("ctrl+q", "このまま終了")
        self.shot(question, "quit-question")
        question.press(STAY)
        self.dialogs.wait_gone(question)
        self.assertTrue(self.app.running(), "編集に戻る ended the app")
        self.assert_window_stays(page, 1, "after 編集に戻る")

        question = self.ask("ctrl+q", "このまま終了")
        question.press("このまま終了")
        self.assertEqual(self.app.wait(15), 0)

    def test_page_without_unsaved_work_closes_and_quits_at_once(self):
        page = self.fresh_page()
        self.keys("ctrl+w")
        deadline = time.monotonic() + 10
        while self.main_window_visible():
            self.assertEqual(self.dialogs.shown(), {}, "closing asked a question")
            self.assertLess(time.monotonic(), deadline, "the window did not close")
            time.sleep(0.1)
        self.dialogs.assert_none_for(1, "after the window closed")

        status, stderr = self.box.launch_again(driver.binary(), ["--skip-updates"])
        self.assertEqual(status, 0, stderr[-2000:])
        self.main_window_back()
        self.assertEqual(self.driver.state(page)["counter"], 0)

        self.keys("ctrl+q")
        self.assertEqual(self.wait_exit_without_dialog(), 0)

    def test_page_too_busy_to_answer_is_asked_about_after_three_seconds(self):
        page = self.fresh_page("/app/kestrino/e2e/editor?hang=6")
        mark = self.driver.mark()
        self.keys("ctrl+w")
        pressed = time.monotonic()
        question = self.dialogs.wait(QUESTION, timeout=10)
        waited = time.monotonic() - pressed
        self.assertGreater(waited, 2.5, "asked before the page had its 3 seconds")
        self.assertLess(waited, 5.5, "the question came long after 3 seconds")
        self.assertEqual(question.buttons(), [STAY, "このまま閉じる"])

        # The page's late answer (nothing unsaved) changes nothing: the question stays.
        self.driver.wait_report("the busy listener returning",
                                lambda r: r.get("event") == "beforeunload", mark, timeout=15)
        time.sleep(1.0)
        self.assertIn(question.xid, self.dialogs.shown())
        self.assertTrue(self.main_window_visible())
        question.press(STAY)
        self.dialogs.wait_gone(question)
        self.assert_window_stays(page, 0, "after 編集に戻る")


if __name__ == "__main__":
    driver.main()
