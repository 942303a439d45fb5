"""What the download cases share: a page link to an exported file, the save dialog, the
transfer the service holds, and what the chosen folder holds afterwards."""

import time
import uuid
import xml.etree.ElementTree as ElementTree
from datetime import datetime

import driver
import sandbox
from driver import SAVE_TITLE
from service.interaction_pages import content

FAILED = "ファイルを保存できませんでした"
FAILED_BODY = "接続と保存先を確認し、もう一度書き出してください。"
SAVING = "保存中のファイルがあります"
SAVING_BODY = "保存を中止してKestrinoを終了しますか？"
SIZE = 300_000


class DownloadCase(driver.InteractionCase):
    """One app shared by the class; each test saves into a fresh folder of its own."""

    def setUp(self):
        self.running_app()
        self.folder = self.box.home / "exports" / self.id().rsplit(".", 1)[-1]
        self.folder.mkdir(parents=True)

    # Steps.

    def export(self, name, *, size=SIZE, kind="application/zip", filename=None, end="complete",
               hold=True, **sent):
        """Points the page's link at an exported file and clicks it. Returns the transfer's
        token and the bytes the service sends in full. More of the service's options (encoding,
        framing) go in sent."""
        token = uuid.uuid4().hex
        query = f"size={size}&type={kind}&end={end}&hold={int(hold)}"
        if filename:
            query += f"&filename={filename}"
        for key, value in sent.items():
            query += f"&{key}={value}"
        # A test that fails half way must not leave the service holding a transfer.
        self.addCleanup(self.release, token)
        page = self.fresh_page()
        self.driver.set_link(page, "link", f"/app/kestrino/e2e/files/{token}/{name}?{query}")
        self.driver.click(page, "link")
        return token, content(name, size)

    def save_as(self, target, *, replacing=False):
        """Types the place into the save dialog's name field and confirms it (and GTK's own
        question, when the file is there already)."""
        dialog = self.dialogs.wait(SAVE_TITLE)
        dialog.keys("ctrl+a")
        dialog.enter_location(target)
        if replacing:
            question = self.dialogs.wait("")  # GTK's question has no title
            self.assertIn(f"“{target.name}” already exists", " ".join(question.texts()))
            self.shot(question, "overwrite-question")
            question.press("Replace")
        self.dialogs.wait_gone(dialog)

    def writing(self, token, target):
        """Waits until a held transfer writes beside the chosen place; returns what the recent
        documents list says of the place by then (GTK's dialog notes a chosen file itself)."""
        self.transfer_state(token, "holding")
        sandbox.wait_until(self.leftovers, 15, "the transfer's temporary file")
        time.sleep(1.0)
        return self.recent_change(target)

    def transfer_state(self, token, state, timeout=30):
        return sandbox.wait_until(
            lambda: any(r.get("transfer") == token and r.get("state") == state
                        for r in self.box.requests()), timeout, f"the transfer {state}")

    def release(self, token):
        self.box.post(f"/e2e/interaction/release?token={token}")

    def leftovers(self, folder=None):
        """Temporary files of a transfer in this test's folder."""
        return sorted(p.name for p in (folder or self.folder).iterdir()
                      if driver.is_temporary(p.name))

    def wait_saved(self, target, expected, timeout=30):
        def done():
            return (target.is_file() and target.stat().st_size == len(expected)
                    and not self.leftovers())
        sandbox.wait_until(done, timeout, f"{target.name} saved in full")
        self.assertEqual(target.read_bytes(), expected)

    def recent_change(self, target):
        """When the recent documents list last noted the file, or None."""
        path = self.box.data_home / "recently-used.xbel"
        if not path.exists():
            return None
        for bookmark in ElementTree.parse(path).getroot().iter("bookmark"):
            if bookmark.get("href") == target.as_uri():
                return datetime.fromisoformat(bookmark.get("modified").replace("Z", "+00:00"))
        return None

    def assert_alert_then_dismiss(self):
        alert = self.dialogs.wait(FAILED)
        self.shot(alert, "alert")
        self.assertEqual(alert.texts(), [FAILED, FAILED_BODY])
        self.assertEqual(alert.buttons(), ["OK"])
        alert.press("OK")
        self.dialogs.wait_gone(alert)
