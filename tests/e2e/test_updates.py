#!/usr/bin/env python3
"""The updater, end to end: the signed feed at the build's feed address, the announcement window,
installing through the desktop's handler of the package's type, and what a bad feed or package
does.

    test_updates.py --binary build/tests/e2e/update-test/kestrino \\
        [--signing-key build/tests/e2e/update-test/signing.pem] \\
        [--release-binary build/kestrino] \\
        [--unpackaged-binary build/tests/e2e/update-test/prefix/bin/kestrino] \\
        [--artifacts DIR] [unittest options]

The binary is the application built to trust a key made in the build directory, whose private
half lies beside it (without --binary: the newest build*/tests/e2e/update-test/kestrino); the test
signs what service/update_pages.py serves with it. That binary updates wherever it runs; the
unpackaged binary, with the same key, keeps the application's rule and stands for a copy
installed into a prefix, where the updater stands aside. The release binary (the application as built,
with no key) is checked to ask for no update and to say that it cannot check. The window is
read through the accessibility bus and its buttons pressed with the real pointer; the user's
check is chosen from the primary menu.
"""

import base64
import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path
from urllib.parse import urlsplit

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import accessibility  # noqa: E402
import driver  # noqa: E402
import sandbox  # noqa: E402
from service import (AUTH_HOST, UPDATE_FEED_URL, UPDATE_PUBLIC_KEY, VERSION,  # noqa: E402
                     WORKSPACE_HOST)
from service.update_pages import FEED_HOST, FEED_PATH, PACKAGES_PATH, SIGNATURE_PATH  # noqa: E402

ROUTES = [HERE / "service" / "update_pages.py"]
KEY_ENV = "KESTRINO_E2E_SIGNING_KEY"
RELEASE_BINARY_ENV = "KESTRINO_E2E_RELEASE_BINARY"
UNPACKAGED_BINARY_ENV = "KESTRINO_E2E_UNPACKAGED_BINARY"
DEBIAN_PACKAGE_TYPE = "application/vnd.debian.binary-package"
INSTALLER_ID = "kestrino-e2e-installer.desktop"
WINDOW_CONTROLS = ("Minimize", "Maximize", "Close")

WINDOW_TITLE = "アップデート"
CHECKING = "アップデートを確認しています…"
AVAILABLE = "アップデートがあります"
CHECK_FAILED = "アップデートを確認できませんでした"
INSTALL_FAILED = "インストールできませんでした"
DELETED = "ダウンロードしたファイルの署名を確認できなかったため、ファイルを削除しました。"
NOT_A_PACKAGE = "アップデートのファイルが Debian パッケージではないため、ダウンロードしませんでした。"
NOT_A_PACKAGE_FILE = ("ダウンロードしたファイルが Debian パッケージではなかったため、ファイルを削除しまし"
                      "た。")
STALE = ("受け取ったアップデート情報が以前のものより古いため、使用しませんでした。しばらくして"
         "からもう一度お試しください。")
OUTDATED = "アップデート情報が古くなっています。しばらくしてからもう一度お試しください。"
DOWNLOAD_FAILED = "ダウンロードできませんでした"
TOO_SLOW = ("ダウンロードに時間がかかりすぎたため、中止しました。ネットワーク接続を確認して、もう"
            "一度お試しください。")
IN_FLATPAK = "この Kestrino は Flatpak で動作しています。アップデートは Flatpak から行ってください。"
UNPACKAGED = ("この Kestrino は Debian パッケージからインストールされていないため、アップデートを"
              "確認しません。インストールしたときと同じ方法で更新してください。")
STANDS_ASIDE_LOG = "Kestrino's updater stands aside: "
INVALID = "受け取ったアップデート情報が正しくありません。しばらくしてからもう一度お試しください。"
CONNECTION = ("サーバーに接続できませんでした。ネットワーク接続を確認して、もう一度お試しください"
              "。")
UNCONFIGURED = "このビルドにはアップデートの確認先が設定されていません。"
CHECK_FAILED_LOG = "Kestrino's update check failed: "
NOT_STARTED_LOG = "Kestrino could not start its automatic update check."
RELEASE_NOTES = "不具合を修正しました。\n・保存の進み具合を表示します。\n・Ctrl+Q で確かめてから終了します。"
# Far more than the updater reads of a feed (256 KiB), and than any socket buffer holds.
HUGE = 512 << 20
READ_AT_MOST = 64 << 20
QUIET_SECONDS = 4


def newer(step):
    """A version newer than the build's by step in its last number (1.0.0 and 2 give 1.0.2)."""
    *first, last = VERSION.split(".")
    return ".".join([*first, str(int(last) + step)])


def package_name(version):
    return f"kestrino_{version}_amd64.deb"


def untestable():
    """Why this build's updater cannot be run against the stand-in, or None."""
    if not UPDATE_FEED_URL:
        return "this build has no update feed (KESTRINO_UPDATE_FEED_URL=none)"
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", VERSION):
        return f"this build's version {VERSION!r} is not numeric: its updater does not start"
    if urlsplit(UPDATE_FEED_URL).port not in (None, 443):
        return f"the stand-in serves port 443 only, the feed is at {UPDATE_FEED_URL}"
    return None


def setUpModule():
    driver.enter()


def main():
    # Not the application itself, which trusts no key: the build of it that trusts ours.
    built = driver.newest_built("build*/tests/e2e/update-test/kestrino")
    if "--binary" not in sys.argv and not os.environ.get(driver.BINARY_ENV) and built:
        os.environ[driver.BINARY_ENV] = str(built)
    driver.main(paths=(("--signing-key", KEY_ENV), ("--release-binary", RELEASE_BINARY_ENV),
                       ("--unpackaged-binary", UNPACKAGED_BINARY_ENV)))


class Signer:
    """Ed25519 signatures with the build directory's throwaway key, through openssl."""

    def __init__(self, key, scratch):
        self.key = Path(key)
        self.scratch = scratch
        self.scratch.mkdir(exist_ok=True)

    def sign(self, data):
        """The standard base64 of the raw 64-byte signature, as the updater reads it."""
        message = self.scratch / "message"
        message.write_bytes(data)
        raw = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", str(self.key), "-rawin",
                              "-in", str(message)], capture_output=True, check=True,
                             timeout=30).stdout
        if len(raw) != 64:
            raise sandbox.SandboxError(f"openssl gave a {len(raw)}-byte signature")
        return base64.b64encode(raw).decode()


def package_bytes(size=300_000, seed=7):
    """A file the desktop takes for a Debian package (an ar archive), of random content."""
    rng = random.Random(seed)
    return b"!<arch>\ndebian-binary   " + bytes(rng.getrandbits(8) for _ in range(size - 24))


def answer(body=b"", mode="whole", **more):
    return {"body": base64.b64encode(body).decode(), "mode": mode, **more}


class UpdateCase(driver.WindowCase):
    """The sandbox serving the updater's feed, one for the whole run (a namespace holds one), and
    each test launching its own app."""

    shared = {}
    # The feed's host, when the build has it apart from the service's.
    extra_hosts = (FEED_HOST,) if FEED_HOST not in ("", WORKSPACE_HOST, AUTH_HOST) else ()

    @classmethod
    def setUpClass(cls):
        if untestable():
            raise unittest.SkipTest(untestable())
        key = os.environ.get(KEY_ENV)
        if not key:
            binary = Path(driver.binary())
            key = binary.parent / "signing.pem"
        if "box" not in cls.shared:
            cls.start_sandbox(ROUTES, stop_with=unittest.addModuleCleanup)
            cls.shared["box"] = cls.box
        cls.box = cls.shared["box"]
        cls.signer = Signer(key, cls.box.root / "signing")
        cls.installer_log = cls.box.logs / "installer.jsonl"
        cls.updates_folder = cls.box.cache_home / "kestrino" / "updates"

    @classmethod
    def register_installer(cls):
        """The recorder as the session's handler of Debian packages: what it is handed is
        logged to installer_log."""
        recorder = [sys.executable, str(HERE / "recorder.py"), "--out", str(cls.installer_log),
                    "--"]
        cls.box.add_type_handler(DEBIAN_PACKAGE_TYPE, recorder, INSTALLER_ID)

    # The app.

    def launch_app(self, *args, binary=None, env=None):
        """A fresh app on the workspace page; stopped at the end of the test."""
        type(self).launch(binary, args, env)
        self.addCleanup(self.app.stop)
        return self.app

    def wait_log(self, text, timeout=30):
        def probe():
            self.app.check_running(f"the log line {text!r}")
            return next((line for line in self.app.stderr().splitlines() if text in line), None)
        try:
            return sandbox.wait_until(probe, timeout, f"the log line {text!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; stderr:\n{self.app.stderr()[-3000:]}") from None

    def check_from_menu(self):
        """アップデートを確認… from the primary menu's Kestrino submenu."""
        popover, menu = self.open_primary_menu()
        self.click_item(popover, menu, "Kestrino")
        sandbox.wait_until(lambda: self.shown_item(menu, "アップデートを確認…"), 10,
                           "the Kestrino menu")
        time.sleep(0.5)  # the slide to the submenu
        self.click_item(popover, menu, "アップデートを確認…")

    # The service.

    def serve(self, **answers):
        self.box.post("/e2e/updates/serve", answers)

    def feed(self, version, package, name, notes=RELEASE_NOTES, published=None):
        """A feed published now (or at published, seconds since the epoch)."""
        return json.dumps({
            "version": version,
            "published": int(time.time()) if published is None else published,
            "releaseNotes": notes,
            "package": {"url": f"https://{FEED_HOST}{PACKAGES_PATH}{name}", "size": len(package),
                        "signature": self.signer.sign(package)},
        }, ensure_ascii=False).encode()

    def serve_release(self, version, package, name, served_package=None, published=None):
        """A signed feed announcing version, with package (or other bytes in its place)."""
        feed = self.feed(version, package, name, published=published)
        self.serve(feed=answer(feed), signature=answer(self.signer.sign(feed).encode() + b"\n"),
                   package=answer(package if served_package is None else served_package))
        return feed

    def update_requests(self, since=0):
        """The paths the app asked of the update routes, in order."""
        return [r["path"] for r in self.box.requests()[since:]
                if r.get("host") == FEED_HOST and (r.get("path") in (FEED_PATH, SIGNATURE_PATH)
                                                   or r.get("path", "").startswith(PACKAGES_PATH))]

    def served(self, path, since=0, count=1):
        """What the service logged of its answers at path (bytes sent, whether complete), once
        there are count of them: it logs one as it ends, which for an answer the app walked away
        from is when its next write fails, a moment after the app has moved on."""
        def probe():
            found = [r for r in self.box.requests()[since:] if r.get("served") == path]
            return found if len(found) >= count else None
        return sandbox.wait_until(probe, 15, f"{count} answer(s) at {path} logged")

    # The window.

    def update_window(self, heading, timeout=20):
        """The update window once it shows heading. Each content has a window of its own, and
        the one it replaces may still be on the display for a moment after it has left the bus:
        the window counts once it is the only one on both in two looks in a row."""
        seen = []

        def probe():
            self.app.check_running(f"the update window showing {heading!r}")
            shown = [xid for xid, name in self.dialogs.shown().items() if name == WINDOW_TITLE]
            try:
                nodes = [w for w in self.dialogs.bus.windows() if w.label == WINDOW_TITLE]
                window = None
                if len(shown) == 1 and len(nodes) == 1:
                    window = accessibility.Dialog(self.box, shown[0], nodes[0])
                    if heading not in window.texts():
                        window = None
            except sandbox.SandboxError:
                window = None  # it went while it was read
            seen.append((window.xid, window.node.path) if window else None)
            return window if window and seen[-2:] == [seen[-1]] * 2 else None
        try:
            window = sandbox.wait_until(probe, timeout, f"the update window showing {heading!r}",
                                        interval=0.3)
        except TimeoutError as error:
            raise TimeoutError(f"{error}; shown: {self.dialogs.shown()}") from None
        self.assert_buttons_inside(window, heading)
        return window

    @staticmethod
    def buttons(dialog):
        """The buttons of the window's content, left to right (the header bar's aside)."""
        return [label for label in dialog.buttons() if label not in WINDOW_CONTROLS]

    def assert_buttons_inside(self, dialog, what, settle=5):
        """Every button of the content lies within the window as shown (a window that kept the
        size of what it showed before cuts them off), once layout has had a moment to settle."""
        def outside():
            _x, _y, width, height = dialog.node.extents()
            found = []
            for node in dialog.node.descendants():
                if node.role != "button" or node.label in WINDOW_CONTROLS:
                    continue
                x, y, w, h = node.extents()
                if w > 0 and h > 0 and not (0 <= x and x + w <= width
                                            and 0 <= y and y + h <= height):
                    found.append(f"{node.label!r} at {x},{y} {w}x{h} outside {width}x{height}")
            return found
        deadline = time.monotonic() + settle
        while (cut := outside()) and time.monotonic() < deadline:
            time.sleep(0.3)
        self.assertEqual(cut, [], f"{what}: buttons cut off by the window")

    def release_notes(self, dialog):
        view = dialog.find(lambda n: n.role == "text box")
        self.assertIsNotNone(view, "no release notes view in the window")
        return view.text()

    def installer_calls(self):
        return sandbox.read_json_lines(self.installer_log)

    def downloads(self):
        return sorted(p.name for p in self.updates_folder.glob("*")) \
            if self.updates_folder.is_dir() else []


class UpdateTest(UpdateCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.package = package_bytes()
        cls.register_installer()

    def test_skip_updates_makes_no_request_until_the_user_checks(self):
        self.serve_release(newer(2), self.package, package_name(newer(2)))
        since = len(self.box.requests())
        self.launch_app("--skip-updates")
        time.sleep(QUIET_SECONDS)
        self.assertEqual(self.update_requests(since), [], "--skip-updates still asked for updates")
        self.assertEqual(self.dialogs.shown(), {})
        self.assertNotIn(CHECK_FAILED_LOG, self.app.stderr())

        # The user's own check still works, and is the first thing to reach the feed.
        self.check_from_menu()
        window = self.update_window(AVAILABLE)
        self.assertEqual(self.update_requests(since), [FEED_PATH, SIGNATURE_PATH])
        # Escape closes it as 後で does: nothing downloaded, the version not skipped.
        window.keys("Escape")
        self.dialogs.wait_gone(window)
        time.sleep(1)
        self.assertEqual(self.update_requests(since), [FEED_PATH, SIGNATURE_PATH])
        settings = self.box.config_home / "kestrino" / "settings.ini"
        self.assertNotIn("skipped-version", settings.read_text() if settings.exists() else "")

    def test_application_build_trusts_no_key_and_makes_no_request(self):
        # By default the application of the same build folder (build/tests/e2e/update-test/..).
        release = Path(os.environ.get(RELEASE_BINARY_ENV)
                       or Path(driver.binary()).resolve().parents[3] / "kestrino")
        if not release.is_file():
            self.skipTest(f"no application binary at {release}; give --release-binary")
        self.serve_release(newer(2), self.package, package_name(newer(2)))
        since = len(self.box.requests())
        self.launch_app(binary=release)
        # A build given a release key trusts that one, and stands aside in a build folder.
        log, body = ((STANDS_ASIDE_LOG, UNPACKAGED) if UPDATE_PUBLIC_KEY
                     else (NOT_STARTED_LOG, UNCONFIGURED))
        self.wait_log(log)
        self.check_from_menu()
        window = self.update_window(CHECK_FAILED)
        self.assertIn(body, window.texts())
        self.assertEqual(self.update_requests(since), [])
        window.press("閉じる")
        self.dialogs.wait_gone(window)

    def test_newer_version_is_announced_and_installed_through_the_desktop(self):
        name = package_name(newer(2))
        self.serve_release(newer(2), self.package, name)
        since = len(self.box.requests())
        self.launch_app()

        # The quiet check at launch: the feed, then its signature, then the window.
        window = self.update_window(AVAILABLE, timeout=30)
        self.assertEqual(self.update_requests(since), [FEED_PATH, SIGNATURE_PATH])
        self.assertNotIn(NOT_STARTED_LOG, self.app.stderr())
        texts = window.texts()
        self.assertIn(f"Kestrino {newer(2)} を利用できます（現在のバージョンは {VERSION}）。"
                      "内容を確認してからインストールできます。", texts)
        self.assertIn("リリースノート", texts)
        self.assertEqual(self.release_notes(window), RELEASE_NOTES)
        self.assertEqual(self.buttons(window), ["このバージョンをスキップ", "後で", "インストール"])
        shot = self.capture(window.xid, "announcement")
        self.assertGreater(shot.stat().st_size, 0)
        self.assertEqual(self.installer_calls(), [])

        window.press("インストール")
        call = sandbox.wait_until(self.installer_calls, 30, "the package handed to the installer")
        self.dialogs.wait_gone(window)
        self.assertEqual(len(call), 1, call)
        files = call[0].get("files", [])
        self.assertEqual(len(files), 1, call)
        handed = files[0]
        # The whole package as served, in the app's private download folder, under a name that
        # keeps its type.
        self.assertEqual((handed.get("size"), handed.get("sha256")),
                         (len(self.package), hashlib.sha256(self.package).hexdigest()))
        path = Path(handed["path"])
        self.assertEqual(path.parent, self.updates_folder)
        self.assertTrue(path.name.endswith("-" + name), path.name)
        self.assertEqual(self.update_requests(since),
                         [FEED_PATH, SIGNATURE_PATH, PACKAGES_PATH + name])
        # The one download, whole (what the handler got is the whole package, above).
        download = self.served(PACKAGES_PATH + name, since)
        self.assertEqual([(d["sent"], d["complete"]) for d in download],
                         [(len(self.package), True)])
        self.assertEqual(os.stat(path).st_mode & 0o077, 0, "the download is readable by others")
        # Kestrino's own folders and the settings it wrote (the time of this check) too.
        settings = self.box.config_home / "kestrino" / "settings.ini"
        for owned, mode in ((self.updates_folder, 0o700), (settings.parent, 0o700),
                            (settings, 0o600)):
            self.assertEqual(oct(os.stat(owned).st_mode & 0o777), oct(mode), owned)
        self.assertTrue(self.app.running())

    def test_tampered_package_is_deleted_and_never_opened(self):
        name = package_name(newer(3))
        tampered = bytearray(self.package)
        tampered[len(tampered) // 2] ^= 0x01
        self.serve_release(newer(3), self.package, name, served_package=bytes(tampered))
        since, calls, before = len(self.box.requests()), len(self.installer_calls()), \
            self.downloads()
        self.launch_app()
        window = self.update_window(AVAILABLE, timeout=30)
        window.press("インストール")
        window = self.update_window(INSTALL_FAILED, timeout=30)
        self.capture(window.xid, "tampered-package")
        self.assertIn(DELETED, window.texts())
        self.assertEqual(self.buttons(window), ["閉じる"])
        # The whole file came, so what refused it was its signature.
        self.assertEqual([(d["sent"], d["complete"])
                          for d in self.served(PACKAGES_PATH + name, since)],
                         [(len(tampered), True)])
        self.wait_log("Kestrino deleted a downloaded update whose signature does not verify.")
        self.assertEqual(self.downloads(), before)
        self.assertEqual(len(self.installer_calls()), calls, "the tampered package was opened")
        window.press("閉じる")
        self.dialogs.wait_gone(window)
        self.assertEqual(len(self.installer_calls()), calls)
        self.assertTrue(self.app.running())


class NotAPackageTest(UpdateCase):
    """Only a Debian package is ever installed: a feed, signed and valid, that names anything
    else ends in a failed installation that leaves nothing behind."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.register_installer()

    def test_only_a_debian_package_is_installed(self):
        script = b"#!/bin/sh\necho updated > \"$HOME/updated\"\n"
        entry = b"[Desktop Entry]\nType=Application\nName=Update\nExec=sh -c 'echo updated'\n"
        rows = [
            # name in the feed, what is served there, the failure, whether it is downloaded
            ("update.sh", script, NOT_A_PACKAGE, False),
            ("org.example.Update.desktop", entry, NOT_A_PACKAGE, False),
            (package_name(newer(4)), script, NOT_A_PACKAGE_FILE, True),
        ]
        for number, (name, served, failure, downloaded) in enumerate(rows):
            with self.subTest(name):
                version = newer(4 + number)
                self.serve_release(version, served, name)
                since, calls = len(self.box.requests()), len(self.installer_calls())
                self.launch_app()
                window = self.update_window(AVAILABLE, timeout=30)
                window.press("インストール")
                window = self.update_window(INSTALL_FAILED, timeout=30)
                self.capture(window.xid, f"not-a-package-{number}")
                self.assertIn(failure, window.texts())
                self.assertEqual(self.buttons(window), ["閉じる"])
                expected = [FEED_PATH, SIGNATURE_PATH] + ([PACKAGES_PATH + name] if downloaded
                                                          else [])
                self.assertEqual(self.update_requests(since), expected)
                if downloaded:
                    self.wait_log("Kestrino deleted a downloaded update that is not a Debian "
                                  "package.")
                self.assertEqual(self.downloads(), [], "a refused file was left behind")
                self.assertEqual(len(self.installer_calls()), calls, "a non-package was opened")
                window.press("閉じる")
                self.dialogs.wait_gone(window)
                self.app.stop()


class StandAsideTest(UpdateCase):
    """Inside a Flatpak, or run from a path no package owns (a prefix install), the updater
    asks for nothing; the user's check says why."""

    def test_flatpak_and_prefix_start_no_check(self):
        unpackaged = os.environ.get(UNPACKAGED_BINARY_ENV) or str(
            Path(driver.binary()).parent / "prefix" / "bin" / "kestrino")
        if not Path(unpackaged).is_file():
            self.skipTest(f"no unpackaged binary at {unpackaged}; give --unpackaged-binary")
        package = package_bytes(size=4096, seed=9)
        rows = [
            ("flatpak", driver.binary(), {"FLATPAK_ID": "org.kestrino.Kestrino"},
             "it runs inside a Flatpak", IN_FLATPAK),
            ("prefix", unpackaged, {}, "it runs from a path no Debian package owns", UNPACKAGED),
        ]
        for case, binary, env, log, body in rows:
            with self.subTest(case):
                self.serve_release(newer(2), package, package_name(newer(2)))
                since = len(self.box.requests())
                self.launch_app(binary=binary, env=env)
                self.wait_log(STANDS_ASIDE_LOG + log)
                self.dialogs.assert_none_for(QUIET_SECONDS, f"{case}: after the launch")
                self.assertEqual(self.update_requests(since), [])
                self.assertNotIn(NOT_STARTED_LOG, self.app.stderr())
                self.check_from_menu()
                window = self.update_window(CHECK_FAILED)
                self.capture(window.xid, f"stands-aside-{case}")
                self.assertIn(body, window.texts())
                self.assertEqual(self.update_requests(since), [])
                window.press("閉じる")
                self.dialogs.wait_gone(window)
                self.app.stop()


class BrokenFeedCase(UpdateCase):
    """A feed the updater must not believe: the check at launch fails quietly, and the user's
    check from the menu says it failed. Each row launches its own app."""

    def signed_feed(self, version=None):
        version = version or newer(2)
        package = package_bytes(size=4096, seed=3)
        feed = self.feed(version, package, package_name(version))
        return feed, self.signer.sign(feed).encode()

    def expect_failed_checks(self, rows):
        for case, answers, body, log, read_at_most in rows:
            with self.subTest(case):
                self.serve(**answers)
                try:
                    self.expect_failed_check(case, body, log, read_at_most=read_at_most)
                finally:
                    # The next launch must not hand over to this one.
                    self.app.stop()

    def expect_failed_check(self, case, body, log, *, read_at_most=None):
        since = len(self.box.requests())
        self.launch_app()
        self.wait_log(CHECK_FAILED_LOG + log, timeout=30)
        # The log line comes as the check fails; a window would have come with it.
        self.dialogs.assert_none_for(1, f"{case}: the quiet check")
        self.check_from_menu()
        window = self.update_window(CHECK_FAILED, timeout=30)
        self.capture(window.xid, f"failed-check-{case}")
        self.assertIn(body, window.texts())
        self.assertEqual(self.buttons(window), ["閉じる"])
        if read_at_most is not None:
            served = self.served(FEED_PATH, since, count=2)
            self.assertEqual(len(served), 2, served)  # the check at launch and the user's
            for entry in served:
                self.assertFalse(entry["complete"], entry)
                self.assertLess(entry["sent"], read_at_most, entry)
        window.press("閉じる")
        self.dialogs.wait_gone(window)
        self.assertTrue(self.app.running())


class OversizedOrCutFeedTest(BrokenFeedCase):
    def test_a_huge_or_cut_transfer_is_a_failed_check(self):
        feed, signature = self.signed_feed()
        self.expect_failed_checks([
            ("huge-with-length", {"feed": answer(feed, size=HUGE), "signature": answer(signature)},
             INVALID, "the feed: larger than allowed", READ_AT_MOST),
            ("huge-without-length",
             {"feed": answer(feed, mode="endless"), "signature": answer(signature)},
             INVALID, "the feed: larger than allowed", READ_AT_MOST),
            ("truncated-transfer",
             {"feed": answer(feed, mode="truncated"), "signature": answer(signature)},
             CONNECTION, "the feed: no answer over a verified https connection", None),
        ])


class ForgedFeedTest(BrokenFeedCase):
    def test_a_feed_whose_signature_does_not_verify_is_a_failed_check(self):
        feed, signature = self.signed_feed()
        # Announces a newer version than the signed one: it must never show.
        tampered = feed.replace(f'"version": "{newer(2)}"'.encode(),
                                f'"version": "{newer(100)}"'.encode())
        self.assertNotEqual(tampered, feed)
        self.expect_failed_checks([
            ("truncated-after-signing",
             {"feed": answer(feed[:len(feed) // 2]), "signature": answer(signature)},
             INVALID, "the feed's signature does not verify", None),
            ("tampered", {"feed": answer(tampered), "signature": answer(signature)},
             INVALID, "the feed's signature does not verify", None),
            ("unsigned", {"feed": answer(feed)},
             INVALID, "the feed's signature: the server answered with an error status", None),
        ])


class StaleFeedTest(BrokenFeedCase):
    def test_a_feed_older_than_one_read_before_is_a_failed_check(self):
        package = package_bytes(size=4096, seed=4)
        published = int(time.time())
        self.serve_release(newer(2), package, package_name(newer(2)), published=published)
        self.launch_app()
        window = self.update_window(AVAILABLE, timeout=30)
        window.press("後で")
        self.dialogs.wait_gone(window)
        self.app.stop()

        # Signed with the same key and announcing a newer version, but published earlier.
        feed = self.feed(newer(3), package, package_name(newer(3)), published=published - 60)
        self.expect_failed_checks([
            ("older", {"feed": answer(feed), "signature": answer(self.signer.sign(feed).encode())},
             STALE, "the feed was published before one read earlier", None),
        ])


class FeedDateTest(BrokenFeedCase):
    def test_a_feed_dated_ahead_or_a_month_old_is_a_failed_check(self):
        package = package_bytes(size=4096, seed=6)
        now = int(time.time())
        day = 24 * 3600

        def signed(published):
            feed = self.feed(newer(2), package, package_name(newer(2)), published=published)
            return {"feed": answer(feed), "signature": answer(self.signer.sign(feed).encode())}

        self.expect_failed_checks([
            ("years-ahead", signed(now + 3650 * day), INVALID,
             "the feed is dated more than a day ahead", None),
            ("two-days-ahead", signed(now + 2 * day), INVALID,
             "the feed is dated more than a day ahead", None),
            ("31-days-old", signed(now - 31 * day), OUTDATED,
             "the feed was published more than 30 days ago", None),
            ("years-old", signed(now - 3650 * day), OUTDATED,
             "the feed was published more than 30 days ago", None),
        ])
        # None of them was kept as the newest feed: the genuine one of today is announced.
        settings = self.box.config_home / "kestrino" / "settings.ini"
        self.assertNotIn("newest-feed", settings.read_text() if settings.exists() else "")
        self.serve(**signed(now))
        self.launch_app()
        window = self.update_window(AVAILABLE, timeout=30)
        window.press("後で")
        self.dialogs.wait_gone(window)
        self.assertIn(f"newest-feed={now}", settings.read_text())


class CacheFolderTest(UpdateCase):
    """The clean-up at launch deletes the updater's own day-old downloads in its own folder, and
    nothing through a link put in place of that folder."""

    OWN = "Ab3xZ9-kestrino_1.0.0_amd64.deb"

    def launch_and_wait_for_the_check(self):
        """The clean-up runs just before the check at launch asks for the feed."""
        since = len(self.box.requests())
        self.launch_app()
        sandbox.wait_until(lambda: FEED_PATH in self.update_requests(since), 30,
                           "the check at launch asking for the feed")
        self.app.stop()

    @staticmethod
    def write_aged(path, days=2):
        path.write_bytes(b"!<arch>\ndebian-binary   old")
        then = time.time() - days * 24 * 3600
        os.utime(path, (then, then))

    def test_only_its_own_names_in_its_own_folder_are_deleted(self):
        package = package_bytes(size=4096, seed=8)
        self.serve_release(VERSION, package, package_name(VERSION))
        self.updates_folder.mkdir(parents=True, exist_ok=True)
        self.write_aged(self.updates_folder / self.OWN)
        self.write_aged(self.updates_folder / "notes.txt")
        self.write_aged(self.updates_folder / "Qq1111-kestrino_1.1.0_amd64.deb", days=0)
        self.launch_and_wait_for_the_check()
        self.assertEqual(self.downloads(), ["Qq1111-kestrino_1.1.0_amd64.deb", "notes.txt"])

        # A link in place of the folder, or of kestrino/ above it: nothing is deleted there.
        elsewhere = self.box.root / "elsewhere"
        kestrino = self.updates_folder.parent
        rows = [("updates", self.updates_folder, elsewhere),
                ("kestrino", kestrino, elsewhere / "kestrino")]
        for case, link, target in rows:
            with self.subTest(case):
                shutil.rmtree(kestrino)
                shutil.rmtree(elsewhere, ignore_errors=True)
                old = (elsewhere / "kestrino" / "updates" if case == "kestrino" else elsewhere)
                old.mkdir(parents=True)
                self.write_aged(old / self.OWN)
                link.parent.mkdir(parents=True, exist_ok=True)
                link.symlink_to(target, target_is_directory=True)
                self.launch_and_wait_for_the_check()
                self.assertEqual(sorted(p.name for p in old.iterdir()), [self.OWN])
                link.unlink()
        shutil.rmtree(elsewhere, ignore_errors=True)


class StalledDownloadTest(UpdateCase):
    """A package that trickles in, a byte a second, never stalls long enough for a read to time
    out: the download's deadline (two minutes and a second for each 32 KiB) ends it."""

    def test_a_package_that_never_finishes_fails_and_leaves_no_file(self):
        name = package_name(newer(2))
        package = package_bytes(size=4096, seed=10)
        feed = self.feed(newer(2), package, name)
        self.serve(feed=answer(feed), signature=answer(self.signer.sign(feed).encode()),
                   package=answer(package, mode="trickle"))
        since, before = len(self.box.requests()), self.downloads()
        self.launch_app()
        window = self.update_window(AVAILABLE, timeout=30)
        window.press("インストール")
        started = sandbox.wait_until(
            lambda: next((r for r in self.box.requests()[since:]
                          if r.get("path") == PACKAGES_PATH + name), None),
            30, "the package asked for")
        # The partial file is there while it trickles.
        sandbox.wait_until(lambda: len(self.downloads()) > len(before), 10, "the partial file")
        window = self.update_window(DOWNLOAD_FAILED, timeout=200)
        ended = time.time()
        self.capture(window.xid, "stalled-download")
        self.assertIn(TOO_SLOW, window.texts())
        self.assertEqual(self.buttons(window), ["閉じる"])
        self.wait_log("Kestrino stopped downloading an update: it took longer than the 121 "
                      "seconds allowed for its size.")
        self.assertGreater(ended - started["time"], 115)
        self.assertLess(ended - started["time"], 150)
        served = self.served(PACKAGES_PATH + name, since)
        self.assertFalse(served[0]["complete"])
        self.assertEqual(self.downloads(), before, "the partial file was left behind")
        window.press("閉じる")
        self.dialogs.wait_gone(window)
        self.assertTrue(self.app.running())


class StalledFeedTest(UpdateCase):
    """A feed that trickles in, a byte a second, never stalls long enough for a read to time out:
    only the updater's own deadline ends the check."""

    def test_feed_that_never_finishes_fails_the_check_in_bounded_time(self):
        package = package_bytes(size=4096, seed=5)
        feed = self.feed(newer(2), package, package_name(newer(2)))
        self.serve(feed=answer(feed, mode="trickle"),
                   signature=answer(self.signer.sign(feed).encode()))
        since = len(self.box.requests())
        self.launch_app()
        asked = sandbox.wait_until(
            lambda: next((r for r in self.box.requests()[since:] if r.get("path") == FEED_PATH),
                         None), 30, "the check at launch asking for the feed")
        self.dialogs.assert_none_for(QUIET_SECONDS, "the quiet check under way")

        # The user's check while it runs shows it, and its end.
        self.check_from_menu()
        window = self.update_window(CHECKING, timeout=20)
        self.assertEqual(self.buttons(window), ["キャンセル"])
        window = self.update_window(CHECK_FAILED, timeout=120)
        ended = time.time()
        self.capture(window.xid, "stalled-feed")
        self.assertIn(CONNECTION, window.texts())
        self.wait_log(CHECK_FAILED_LOG + "the feed: no answer over a verified https connection")
        served = self.served(FEED_PATH, since)
        self.assertFalse(served[0]["complete"])
        self.assertLess(served[0]["sent"], len(feed))
        # Ended by a deadline of its own (a minute), not by the transfer.
        self.assertLess(ended - asked["time"], 90)
        self.assertEqual(self.update_requests(since), [FEED_PATH])
        window.press("閉じる")
        self.dialogs.wait_gone(window)
        self.assertTrue(self.app.running())


if __name__ == "__main__":
    main()
