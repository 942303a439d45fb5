#!/usr/bin/env python3
"""Page dialogs: the page's alert, confirmation and file input are answered with the app's own
dialogs; a text prompt shows nothing.

    test_page_dialogs.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The page (service/pages/interaction.html) calls the dialog on the test's command and reports
what it got back; a frame of another origin (service/pages/interaction_frame.html) does the same
from inside the page.
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import sandbox  # noqa: E402

MESSAGE = "書き出しが終わりました。\nダウンロードフォルダを確認してください。"
QUESTION = "この下書きを送信しますか？"


def setUpModule():
    driver.enter()


class PageDialogTest(driver.InteractionCase):
    def alert_seen(self, page, command, message, step):
        """Asks the page (or its frame) for a dialog; returns it once shown, as a picture too."""
        mark = self.driver.mark()
        seq = self.driver.command(page, do=command, message=message)
        dialog = self.dialogs.wait()
        return seq, mark, dialog, self.shot(dialog, step)

    def test_alert_shows_the_message_and_holds_the_page_until_ok(self):
        page = self.fresh_page()
        seq, mark, dialog, _image = self.alert_seen(page, "alert", MESSAGE, "alert")
        self.assertEqual(dialog.texts(), [MESSAGE])
        self.assertEqual(dialog.buttons(), ["OK"])
        with self.assertRaises(TimeoutError, msg="the page ran on while its alert was shown"):
            self.driver.ping(page, timeout=3)
        self.assertEqual(self.driver.since(mark, "answered"), [])

        dialog.press("OK")
        self.dialogs.wait_gone(dialog)
        answered = self.driver.answer(seq, mark)["detail"]
        self.assertEqual(answered["value"], "undefined")
        self.assertGreaterEqual(answered["blockedMs"], 3000)
        self.driver.ping(page)

    def test_confirm_is_true_for_ok_and_false_for_cancel(self):
        page = self.fresh_page()
        # Escape is the safe answer: キャンセル.
        for button, value in (("OK", True), ("キャンセル", False), ("Escape", False)):
            with self.subTest(button=button):
                seq, mark, dialog, _image = self.alert_seen(page, "confirm", QUESTION,
                                                            f"confirm-{value}")
                self.assertEqual(dialog.texts(), [QUESTION])
                self.assertEqual(dialog.buttons(), ["OK", "キャンセル"])
                if button == "Escape":
                    dialog.keys("Escape")
                else:
                    dialog.press(button)
                self.dialogs.wait_gone(dialog)
                self.assertIs(self.driver.answer(seq, mark)["detail"]["value"], value)

    def test_prompt_shows_no_dialog_and_gives_null(self):
        page = self.fresh_page()
        mark = self.driver.mark()
        seq = self.driver.command(page, do="prompt", message="名前を入力してください")
        self.assertIsNone(self.driver.answer(seq, mark, timeout=10)["detail"]["value"])
        self.dialogs.assert_none_for(2, "after the page's prompt")

    def test_alert_from_a_frame_of_another_origin_looks_the_same(self):
        mark = self.driver.mark()
        page = self.fresh_page("/app/kestrino/e2e/framed?frame=1")
        self.driver.wait_report("the frame's page",
                                lambda r: (r.get("event") == "load"
                                           and r.get("host") == sandbox.AUTH_HOST), mark)

        _seq, _mark, top, top_image = self.alert_seen(page, "alert", MESSAGE, "top-alert")
        top.press("OK")
        self.dialogs.wait_gone(top)

        seq, mark, framed, framed_image = self.alert_seen(page, "frame-alert", MESSAGE,
                                                          "frame-alert")
        self.assertEqual(framed.texts(), [MESSAGE])
        self.assertEqual(framed.buttons(), ["OK"])
        self.assertEqual((framed_image.width, framed_image.height),
                         (top_image.width, top_image.height))
        self.assertEqual(framed_image.rgb, top_image.rgb,
                         "the frame's alert is drawn differently from the page's own")
        framed.press("OK")
        self.dialogs.wait_gone(framed)
        answered = self.driver.wait_report(
            "the frame going on after its alert",
            lambda r: r.get("event") == "frame-answered" and r["detail"].get("seq") == seq, mark)
        self.assertEqual(answered["host"], sandbox.AUTH_HOST)
        self.assertEqual(answered["detail"]["value"], "undefined")

    def test_file_input_gets_the_chosen_file_or_a_cancel(self):
        upload = self.box.home / "uploads" / "minutes-0611.txt"
        upload.parent.mkdir(exist_ok=True)
        upload.write_text("議事録: 6月11日\n出席 5名\n", encoding="utf-8")
        page = self.fresh_page()

        mark = self.driver.mark()
        self.driver.click(page, "file")
        chooser = self.dialogs.wait()
        self.shot(chooser, "chooser")
        self.assertTrue(chooser.find(lambda n: n.role == "button" and n.label.endswith("Open"),
                                     reverse=True), "the chooser has no Open button")
        chooser.enter_location(upload)
        self.dialogs.wait_gone(chooser)
        chosen = self.driver.wait_report("the page's file",
                                         lambda r: r.get("event") == "file-chosen", mark)
        self.assertEqual(chosen["detail"]["files"],
                         [{"name": upload.name, "size": upload.stat().st_size,
                           "text": upload.read_text(encoding="utf-8")}])

        mark = self.driver.mark()
        self.driver.click(page, "file")
        chooser = self.dialogs.wait()
        cancel = chooser.find(lambda n: n.role == "button" and n.label.endswith("Cancel"),
                              reverse=True)
        chooser.click_node(cancel)
        self.dialogs.wait_gone(chooser)
        cancelled = self.driver.wait_report("the page's cancel",
                                            lambda r: r.get("event") == "file-cancelled", mark)
        self.assertEqual(cancelled["detail"]["files"], 0)
        time.sleep(1.0)
        self.assertEqual(self.driver.since(mark, "file-chosen"), [])


if __name__ == "__main__":
    driver.main()
