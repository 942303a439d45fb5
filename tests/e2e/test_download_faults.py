#!/usr/bin/env python3
"""Downloads when the disk or another program gets in the way: a folder that refuses writes, a
temporary file removed under the transfer, a full disk, and a crash in the middle of a transfer.

    test_download_faults.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Each case checks that nothing partial ever sits at the chosen place, that a file already there is
either intact or wholly replaced, and that no temporary file (Kestrino's or the engine's) outlives
the run. The test runs as root in its user namespace, where file permissions do not bite
(CAP_DAC_OVERRIDE): a folder refuses writes through a read-only bind mount, and a full disk is a
small tmpfs, both mounted in the sandbox's own mount namespace.
"""

import errno
import os
import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import download_steps  # noqa: E402
import driver  # noqa: E402
import sandbox  # noqa: E402

EXISTING = b"the file saved last week\n"


def setUpModule():
    driver.enter()


class DownloadFaultTest(download_steps.DownloadCase):
    # Steps.

    def mount(self, *arguments, target):
        sandbox.run(["mount", *arguments, str(target)])
        # Lazily: the app may still hold a descriptor of something inside.
        self.addCleanup(sandbox.run, ["umount", "--lazy", str(target)], check=False)

    def refuse_writes(self, folder):
        """Makes the folder read-only for everyone, root of the namespace included."""
        self.mount("--bind", str(folder), target=folder)
        sandbox.run(["mount", "-o", "remount,bind,ro", str(folder)])
        with self.assertRaises(OSError) as refused:
            (folder / "probe").write_bytes(b"")
        self.assertEqual(refused.exception.errno, errno.EROFS)

    def allow_writes(self, folder):
        sandbox.run(["mount", "-o", "remount,bind,rw", str(folder)])

    def both_temporaries(self):
        names = self.leftovers()
        return names if len(names) == 2 else None

    def assert_untouched(self, target, existing):
        """The chosen place holds what it held before the save: the old file or nothing."""
        if existing is None:
            self.assertFalse(target.exists(), "a partial file is at the chosen place")
        else:
            self.assertEqual(target.read_bytes(), existing, "the existing file was changed")

    def assert_no_leftovers(self):
        self.assertEqual(self.leftovers(), [], "a temporary file outlived the save")

    # Cases.

    def test_a_folder_that_refuses_writes_alerts_and_keeps_the_existing_file(self):
        # Read-only from the start, and read-only only once the transfer writes there (the
        # engine cannot move its file into place then, and nothing can be removed from it).
        base = self.folder
        for when in ("before", "during"):
            with self.subTest(refused=when):
                self.folder = base / when
                self.folder.mkdir()
                target = self.folder / "locked.zip"
                target.write_bytes(EXISTING)
                if when == "before":
                    self.refuse_writes(self.folder)
                token, _expected = self.export(target.name)
                self.save_as(target, replacing=True)
                if when == "during":
                    self.writing(token, target)
                    self.refuse_writes(self.folder)
                self.release(token)
                self.assert_alert_then_dismiss()
                self.assert_untouched(target, EXISTING)
                if when == "during":
                    # Nothing can leave a read-only folder; once it is writable again the next
                    # start of Kestrino takes its files away (see the crash case).
                    self.allow_writes(self.folder)
                    self.relaunch()
                    sandbox.wait_until(lambda: not self.leftovers(), 30,
                                       "the earlier run's temporary files removed")
                self.assert_untouched(target, EXISTING)
                self.assert_no_leftovers()

    def test_temporary_file_removed_before_commit_alerts_and_keeps_the_existing_file(self):
        # Another program (a cleaner, the user in a file manager) removes the hidden files while
        # the engine still writes: the bytes are gone, so nothing may reach the chosen place.
        base = self.folder
        for removed in ("kestrino", "engine", "both"):
            with self.subTest(removed=removed):
                self.folder = base / removed
                self.folder.mkdir()
                target = self.folder / "vanished.zip"
                target.write_bytes(EXISTING)
                token, expected = self.export(target.name)
                self.save_as(target, replacing=True)
                self.writing(token, target)
                # Kestrino's name, which the engine made empty, and the engine's own beside it.
                temporaries = sandbox.wait_until(self.both_temporaries, 15,
                                                 "both temporary files")
                for name in temporaries:
                    engine = name.endswith(".wkdownload")
                    if removed == "both" or engine == (removed == "engine"):
                        (self.folder / name).unlink()
                self.release(token)
                if removed == "kestrino":
                    # The engine still holds all the bytes and moves them onto Kestrino's
                    # name once the transfer is complete: the file is saved whole.
                    self.wait_saved(target, expected)
                    self.dialogs.assert_none_for(2, "after a save that succeeded")
                else:
                    self.assert_alert_then_dismiss()
                    self.assert_untouched(target, EXISTING)
                self.assert_no_leftovers()

    def test_a_full_disk_alerts_and_keeps_the_existing_file(self):
        self.mount("-t", "tmpfs", "-o", "size=2m,mode=0755", "tmpfs", target=self.folder)
        space = os.statvfs(self.folder)
        for existing in (EXISTING, None):
            with self.subTest(existing=existing is not None):
                target = self.folder / "large.zip"
                if existing:
                    target.write_bytes(existing)
                token, _expected = self.export(target.name, size=6_000_000)
                self.save_as(target, replacing=bool(existing))
                self.release(token)
                self.assert_alert_then_dismiss()
                self.assert_untouched(target, existing)
                self.assert_no_leftovers()
                target.unlink(missing_ok=True)
                # A removed file that is still open keeps its space until it is closed.
                sandbox.wait_until(lambda: os.statvfs(self.folder).f_bfree == space.f_bfree, 10,
                                   "the space the transfer took given back")

    def test_sigkill_during_a_transfer_leaves_the_chosen_place_untouched(self):
        # The engine's network process outlives a killed app for a moment, cancels the transfer
        # and removes its files; when it is killed as well (the session's end, the out-of-memory
        # killer), the files stay, and the next start of Kestrino removes them.
        base = self.folder
        for killed in ("app", "everything"):
            with self.subTest(killed=killed):
                self.folder = base / killed
                self.folder.mkdir()
                target = self.folder / "killed.zip"
                target.write_bytes(EXISTING)
                token, _expected = self.export(target.name)
                self.save_as(target, replacing=True)
                self.writing(token, target)
                if killed == "app":
                    os.kill(self.app.pid, signal.SIGKILL)
                else:
                    # The app started its helpers in its own process group.
                    os.killpg(self.app.pid, signal.SIGKILL)
                self.app.wait(15)
                self.release(token)
                self.assert_untouched(target, EXISTING)
                if killed == "app":
                    sandbox.wait_until(lambda: not self.leftovers(), 15,
                                       "the engine's clean-up after the killed app")
                    self.relaunch()
                    continue
                self.assertTrue(self.leftovers(), "nothing left to clean up: the case is moot")
                # A file of the same form that Kestrino never listed stays where it is.
                stranger = self.folder / ".kestrino-00000000-0000-0000-0000-000000000000.download"
                stranger.write_bytes(b"not Kestrino's")
                self.relaunch()
                sandbox.wait_until(lambda: self.leftovers() == [stranger.name], 30,
                                   "the killed run's temporary files removed at the next start")
                self.assertEqual(stranger.read_bytes(), b"not Kestrino's")
                self.assert_untouched(target, EXISTING)
                stranger.unlink()

    def relaunch(self):
        """A new start of Kestrino in the same session, after the old one has gone."""
        if self.app.running():
            self.app.stop()
        type(self).launch()


if __name__ == "__main__":
    driver.main()
