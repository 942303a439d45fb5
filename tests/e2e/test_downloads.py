#!/usr/bin/env python3
"""Downloads: a file the workspace exports is saved where the user chose, whole or not at all.

    test_downloads.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

The links are real pointer clicks on service/pages/interaction.html; the save dialog, GTK's own
overwrite question and the app's alerts are answered with the keyboard and the pointer.
"""

import os
import signal
import sys
import time
import unittest
import uuid
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import download_steps  # noqa: E402
import driver  # noqa: E402
import sandbox  # noqa: E402
from download_steps import SAVING, SAVING_BODY  # noqa: E402
from driver import SAVE_TITLE  # noqa: E402
from service.interaction_pages import content  # noqa: E402


def setUpModule():
    driver.enter()


class DownloadTest(download_steps.DownloadCase):
    def test_attachment_link_saves_the_exact_bytes_where_the_user_chose(self):
        token, expected = self.export("archive.zip", filename="exports/2024/archive.zip")
        dialog = self.dialogs.wait(SAVE_TITLE)
        self.shot(dialog, "save-dialog")
        name_field = dialog.find(lambda n: n.role == "text box")
        self.assertEqual(name_field.text(), "archive.zip",
                         "the name field holds more than the suggested name's last part")
        target = self.folder / "archive.zip"
        self.save_as(target)
        noted = self.writing(token, target)
        # Meanwhile the folder holds only the hidden temporary file, nothing partial by that name.
        self.assertEqual([p.name for p in self.folder.iterdir() if not p.name.startswith(".")],
                         [])

        self.release(token)
        self.wait_saved(target, expected)
        # The app keeps its own files private; what the user saves follows the user's umask.
        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(oct(target.stat().st_mode & 0o777), oct(0o666 & ~umask),
                         "the saved file's mode does not follow the umask")
        sandbox.wait_until(lambda: (self.recent_change(target) or noted) != noted, 10,
                           "the saved file noted among the recent documents")
        self.dialogs.assert_none_for(2, "after a download that succeeded")

    def test_csv_attachment_link_also_asks_where_to_save(self):
        # A type the web view could show: an attachment is still a file to save, and the
        # workspace page stays in the window.
        page = self.fresh_page()
        mark = self.driver.mark()
        token = uuid.uuid4().hex
        self.driver.set_link(page, "link", f"/app/kestrino/e2e/files/{token}/report.csv"
                                           f"?size=5000&type=text/csv")
        self.driver.click(page, "link")
        try:
            self.dialogs.wait(SAVE_TITLE, timeout=15)
        except TimeoutError:
            self.box.screenshot(self.window, name="csv-attachment-window")
            raise
        target = self.folder / "report.csv"
        self.save_as(target)
        self.wait_saved(target, content("report.csv", 5000))
        self.assertEqual(self.driver.state(page)["counter"], 0)
        self.assertEqual(self.driver.since(mark, "load"), [])

    def test_saving_over_an_existing_file_replaces_it_wholly(self):
        target = self.folder / "data.zip"
        target.write_bytes(b"old contents " * 50_000)  # longer than the new file
        _token, expected = self.export("data.zip", hold=False)
        self.save_as(target, replacing=True)
        self.wait_saved(target, expected)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["data.zip"])

    def test_cancel_in_the_save_dialog_saves_nothing_and_says_nothing(self):
        token, _expected = self.export("cancelled.zip")
        dialog = self.dialogs.wait(SAVE_TITLE)
        cancel = dialog.find(lambda n: n.role == "button" and n.label.endswith("Cancel"),
                             reverse=True)
        dialog.click_node(cancel)
        self.dialogs.wait_gone(dialog)
        self.dialogs.assert_none_for(3, "after the save dialog was cancelled")
        self.release(token)
        time.sleep(1.0)
        self.assertEqual([str(p) for p in self.box.home.rglob("cancelled.zip")], [])
        self.assertEqual(self.leftovers(self.box.home), [])

    def test_broken_transfer_alerts_and_leaves_nothing_partial(self):
        base = self.folder
        # A compressed body announces the compressed length; a chunked one announces none.
        for end, existing, sent in (("short", None, {}),
                                    ("reset", b"the file saved last week\n", {}),
                                    ("short", None, {"encoding": "gzip"}),
                                    ("reset", None, {"framing": "chunked"})):
            with self.subTest(end=end, existing=existing is not None, **sent):
                # What one leaves behind cannot confuse another.
                self.folder = base / "-".join((end, *sent.values()))
                self.folder.mkdir()
                target = self.folder / f"{end}.zip"
                if existing:
                    target.write_bytes(existing)
                token, _expected = self.export(target.name, end=end, **sent)
                self.save_as(target, replacing=bool(existing))
                noted = self.writing(token, target)
                self.release(token)
                self.assert_alert_then_dismiss()
                if existing:
                    self.assertEqual(target.read_bytes(), existing)
                else:
                    self.assertFalse(target.exists(), "a partial file is at the chosen place")
                self.assertEqual(self.leftovers(), [])
                self.assertEqual(self.recent_change(target), noted,
                                 "a failed download was noted among the recent documents")

    def test_compressed_or_chunked_transfer_saves_the_exact_bytes(self):
        # Under gzip the announced length is of the compressed bytes, which for an archive are
        # more than the file's own.
        base = self.folder
        for sent in ({"encoding": "gzip"}, {"framing": "chunked"},
                     {"encoding": "gzip", "framing": "chunked"}):
            with self.subTest(**sent):
                self.folder = base / "-".join(sent.values())
                self.folder.mkdir()
                target = self.folder / "packed.zip"
                token, expected = self.export(target.name, **sent)
                self.save_as(target)
                self.writing(token, target)
                self.release(token)
                self.wait_saved(target, expected)
                self.dialogs.assert_none_for(2, "after a download that succeeded")

    @(unittest.expectedFailure if sandbox.ON_DEBIAN_12 else (lambda test: test))
    def test_chunked_transfer_cut_between_chunks_fails_and_saves_nothing(self):
        # Expected to fail on Debian 12 only: its libsoup (3.2) reads the end of the connection
        # where the next chunk's size belongs as the end of the body, so WebKitGTK 2.4x reports
        # the transfer finished with half the bytes, and with no length announced nothing tells
        # it from a whole one; the partial file then reaches the chosen place. Debian 13's
        # engine reports the cut as a failure.
        target = self.folder / "chunks.zip"
        token, _expected = self.export(target.name, end="short", framing="chunked")
        self.save_as(target)
        self.writing(token, target)
        self.release(token)
        sandbox.wait_until(lambda: self.dialogs.shown() or target.exists(), 30,
                           "the transfer's end")
        self.assertFalse(target.exists(), "a partial file is at the chosen place")
        self.assert_alert_then_dismiss()

    def test_quit_while_saving_asks_first_and_then_cleans_up(self):
        token, expected = self.export("kept.zip")
        kept = self.folder / "kept.zip"
        self.save_as(kept)
        self.writing(token, kept)

        self.keys("ctrl+q")
        question = self.dialogs.wait(SAVING)
        self.shot(question, "keep-saving")
        self.assertEqual(question.texts(), [SAVING, SAVING_BODY])
        self.assertEqual(question.buttons(), ["保存を続ける", "中止して終了"])
        question.press("保存を続ける")
        self.dialogs.wait_gone(question)
        self.dialogs.assert_none_for(2, "after 保存を続ける")
        self.assertTrue(self.app.running())
        self.release(token)
        self.wait_saved(kept, expected)

        token, _expected = self.export("stopped.zip")
        stopped = self.folder / "stopped.zip"
        self.save_as(stopped)
        self.writing(token, stopped)
        self.keys("ctrl+q")
        question = self.dialogs.wait(SAVING)
        question.press("中止して終了")
        # The page holds no unsaved work, so nothing else is asked.
        self.assertEqual(self.app.wait(15), 0)
        self.assertFalse(stopped.exists())
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(kept.read_bytes(), expected)

    def test_sigterm_during_a_transfer_leaves_no_temporary_file(self):
        token, _expected = self.export("interrupted.zip")
        target = self.folder / "interrupted.zip"
        self.save_as(target)
        self.writing(token, target)
        os.kill(self.app.pid, signal.SIGTERM)
        self.assertEqual(self.app.wait(15), 0)
        self.assertFalse(target.exists())
        self.assertEqual(self.leftovers(), [])


if __name__ == "__main__":
    driver.main()
