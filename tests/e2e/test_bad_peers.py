#!/usr/bin/env python3
"""Bad peers: a service whose certificate must be refused, pages that fight the leave probe or
flood alerts, and a flood of forged authentication callbacks.

    test_bad_peers.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Each class runs in a sandbox of its own (a folder inside the run's), so the classes can also run
one at a time (ctest runs them as separate cases). The callback flood sends a few dozen of its
callbacks through process launches; KESTRINO_E2E_CALLBACK_LAUNCHES=1000 sends them all that way
(bench/callback_flood.py), and KESTRINO_E2E_FLOOD_SEED repeats a run's random callbacks.
"""

import os
import random
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import forged_callbacks  # noqa: E402
import sandbox  # noqa: E402
from driver import BRIDGE, RECONNECT, STAY, authorize_address  # noqa: E402
from driver import LEAVE_QUESTION as QUESTION  # noqa: E402

BAD_CERTIFICATES = ("expired", "self-signed", "other-host")
# The buttons every state of the main window has: the header bar's menu (named for screen
# readers) and window controls.
WINDOW_CHROME = {"メニュー", "Minimize", "Maximize", "Close"}
PAGE = "/app/kestrino/e2e/interaction"
# The flood through process launches: a few in CI, all of them when asked for (bench/).
LAUNCHES_ENV = "KESTRINO_E2E_CALLBACK_LAUNCHES"
FLOOD_SEED_ENV = "KESTRINO_E2E_FLOOD_SEED"


def setUpModule():
    driver.enter()


def start_own_sandbox(case, **options):
    """The class's sandbox in a folder of its own inside the run's, its logs in one of their
    own."""
    given = os.environ.get(driver.ARTIFACTS_ENV)
    return case.start_sandbox(folder=driver.ROOT[0] / case.__name__,
                              artifacts=str(Path(given) / case.__name__) if given else None,
                              **options)


def http_requests(box, since):
    """Requests the service read (a TLS handshake that failed logs no request)."""
    return [r for r in box.requests()[since:] if "path" in r]


def tls_failures(box, since=0):
    return [r["tls_error"] for r in box.requests()[since:] if "tls_error" in r]


class CertificateTest(driver.WindowCase):
    """The service shows a certificate the app must refuse: the reconnect view, no page, and no
    way past it but a service with a good certificate."""

    @classmethod
    def setUpClass(cls):
        start_own_sandbox(cls, certificate=BAD_CERTIFICATES[0])

    def test_refused_certificate_shows_the_reconnect_view_and_never_the_page(self):
        box = self.box
        type(self).launch(first_load=False)
        app = self.app
        sandbox.wait_until(lambda: tls_failures(box), 60, "the first load's handshake")

        for kind in BAD_CERTIFICATES:
            with self.subTest(certificate=kind):
                if kind != box.certificate:
                    box.restart_service(kind)
                    attempts = len(tls_failures(box))
                    self.main_window_node().press(RECONNECT)
                    sandbox.wait_until(lambda: len(tls_failures(box)) > attempts, 20,
                                       f"a handshake after 再接続 ({kind})")
                sandbox.wait_until(self.failure_shown, 30, f"the reconnect view ({kind})")
                view = self.main_window_node()
                self.assertEqual(view.texts(),
                                 [sandbox.APP_TITLE, driver.FAILURE_TITLE, driver.FAILURE_BODY],
                                 f"{kind}: the failure view says something else")
                own = [b for b in view.buttons() if b not in WINDOW_CHROME]
                self.assertEqual(own, [RECONNECT], f"{kind}: a way past the view")
                # Pressing it again tries again and fails again.
                attempts = len(tls_failures(box))
                view.press(RECONNECT)
                sandbox.wait_until(lambda: len(tls_failures(box)) > attempts, 20,
                                   f"a new handshake after 再接続 ({kind})")
                time.sleep(1.5)
                self.assertTrue(self.failure_shown(), f"{kind}: the view went with no page")
                share = self.driver.page_share(f"certificate-{kind}")
                self.assertLess(share, 0.02, f"{kind}: the page shows")
                self.assertTrue(app.running())
                # The service has shown only bad certificates so far: it read no request at all.
                self.assertEqual(http_requests(box, 0), [],
                                 f"{kind}: a request got past the handshake")

        # The view was the certificate's doing only: with a good one, 再接続 brings the page.
        box.restart_service("valid")
        mark = self.driver.mark()
        self.main_window_node().press(RECONNECT)
        self.driver.wait_load(mark, sandbox.WORKSPACE_URL, timeout=30)
        sandbox.wait_until(lambda: not self.failure_shown(), 15, "the reconnect view to go")
        self.assertGreater(self.driver.page_share("certificate-valid"), 0.3)
        print(f"refused handshakes: {sorted(set(tls_failures(box)))}", file=sys.stderr)


class HostilePageTest(driver.InteractionCase):
    """Pages that fight the leave probe or flood alerts: the window stays usable."""

    @classmethod
    def setUpClass(cls):
        start_own_sandbox(cls)
        cls.launch()

    def ask(self, keys, timeout=10):
        """Presses keys in the main window; returns the question and how long it took to come
        up on the screen (reading it from the accessibility bus comes after)."""
        self.keys(keys)
        pressed = time.monotonic()
        sandbox.wait_until(lambda: QUESTION in self.dialogs.shown().values(), timeout,
                           "the question", interval=0.05)
        waited = time.monotonic() - pressed
        return self.dialogs.wait(QUESTION), waited

    def only_dialog(self, what, timeout=20):
        """The one dialog shown; fails if there are two at once."""
        dialog = self.dialogs.wait(timeout=timeout)
        time.sleep(0.5)  # a second one would be on its way by now
        shown = self.dialogs.shown()
        self.assertEqual(len(shown), 1, f"{what}: more than one dialog at once: {shown}")
        return dialog

    def close_then_bring_back(self):
        sandbox.wait_until(lambda: not self.main_window_visible(), 10, "the window to close")
        self.assertTrue(self.app.running(), "closing the window ended the app")
        status, stderr = self.box.launch_again(driver.binary(), ["--skip-updates"])
        self.assertEqual(status, 0, stderr[-2000:])
        self.main_window_back()

    def test_listener_that_never_returns_is_asked_about_after_three_seconds(self):
        self.fresh_page(f"{PAGE}?hostile=spin")
        question, waited = self.ask("ctrl+w")
        self.assertGreater(waited, 2.5, "asked before the page had its 3 seconds")
        self.assertLess(waited, 6.0, "the question came long after 3 seconds")
        question.press(STAY)
        self.dialogs.wait_gone(question)
        time.sleep(1.0)
        self.assertTrue(self.main_window_visible(), "編集に戻る closed the window")

        # The page's thread is still spinning: each close is asked about once more, in time.
        question, waited = self.ask("ctrl+w")
        self.assertLess(waited, 6.0)
        question.press("このまま閉じる")
        self.close_then_bring_back()

        question, waited = self.ask("ctrl+q")
        self.assertLess(waited, 6.0)
        self.assertEqual(question.buttons(), [STAY, "このまま終了"])
        question.press("このまま終了")
        self.assertEqual(self.app.wait(20), 0, "quitting past a page that never answers")

    def test_listener_errors_decide_as_the_event_does(self):
        # (page, whether the question comes): an error in a listener is the page's own and
        # leaves the event as the listener left it; a probe that cannot run counts as unsaved
        # work. Either way the answer is at once, not at the timeout.
        cases = (("throw", False), ("cancel-then-throw", True), ("broken-dispatch", True))
        for hostile, asks in cases:
            with self.subTest(page=hostile):
                page = self.fresh_page(f"{PAGE}?hostile={hostile}")
                if not asks:
                    self.keys("ctrl+w")
                    pressed = time.monotonic()
                    while self.main_window_visible():
                        self.assertEqual(self.dialogs.shown(), {}, "closing asked a question")
                        self.assertLess(time.monotonic() - pressed, 2.7, "closed only late")
                        time.sleep(0.1)
                    self.close_then_bring_back()
                    self.assertEqual(self.driver.state(page)["counter"], 0)
                    continue
                question, waited = self.ask("ctrl+w")
                self.assertLess(waited, 2.7, "the question waited for the timeout")
                question.press(STAY)
                self.dialogs.wait_gone(question)
                self.assertTrue(self.main_window_visible())
                self.driver.ping(page)

    def test_alerts_from_the_listener_come_one_at_a_time_before_the_question(self):
        self.fresh_page(f"{PAGE}?hostile=alerts")
        self.keys("ctrl+w")
        first = self.only_dialog("the listener's first alert")
        self.assertEqual(first.texts(), ["離れる前に 1"])
        # The probe is held by the alert; its 3 seconds pass while the alert is shown.
        time.sleep(4.0)
        shown = self.dialogs.shown()
        self.assertEqual(list(shown), [first.xid], f"a second dialog over the alert: {shown}")

        first.press("OK")
        self.dialogs.wait_gone(first)
        question = self.only_dialog("after the first alert")
        self.assertEqual(question.title, QUESTION)
        question.press("このまま閉じる")
        self.dialogs.wait_gone(question)
        self.dialogs.assert_none_for(1.5, "while the window is closed")
        self.close_then_bring_back()
        # The page's next alert was waiting for its window.
        second = self.only_dialog("the window back")
        self.assertEqual(second.texts(), ["離れる前に 2"])
        # Ending the session while the page still has alerts to show: the clean-up runs and the
        # app exits by itself.
        os.kill(self.app.pid, signal.SIGTERM)
        self.assertEqual(self.app.wait(15), 0)

    def test_alert_flood_comes_one_at_a_time_and_leaves_the_window_usable(self):
        page = self.fresh_page()
        mark = self.driver.mark()
        self.driver.command(page, do="flood", every=10)
        for n in range(1, 9):
            alert = self.only_dialog(f"alert {n} of the flood")
            self.assertEqual(alert.texts(), [f"お知らせ {n}"])
            alert.press("OK")
            self.dialogs.wait_gone(alert)
        self.driver.command(page, do="stop-flood")
        # The page takes the command between two alerts; answer those still coming.
        deadline = time.monotonic() + 60
        while True:
            self.assertLess(time.monotonic(), deadline, "the flood did not stop")
            if self.dialogs.shown():
                alert = self.dialogs.wait()
                alert.press("OK")
                self.dialogs.wait_gone(alert)
                continue
            try:
                self.driver.ping(page, timeout=5)
                break
            except TimeoutError:
                continue
        answered = self.driver.since(mark, "flood-answered")
        self.assertEqual([r["detail"]["n"] for r in answered],
                         list(range(1, len(answered) + 1)), "alerts answered out of order")
        self.dialogs.assert_none_for(1.0, "after the flood")
        # Nothing of the flood is left attached: the window closes, with no question.
        self.keys("ctrl+w")
        sandbox.wait_until(lambda: not self.main_window_visible(), 10, "the window to close")
        self.dialogs.assert_none_for(1.0, "after the window closed")
        self.close_then_bring_back()

        # A slower flood: Ctrl+Q between two alerts quits. The probe may run before the next
        # alert (no question) or wait behind it (the question comes after that alert).
        self.driver.command(page, do="flood", every=1500)
        alert = self.only_dialog("the slower flood")
        alert.press("OK")
        self.dialogs.wait_gone(alert)
        self.keys("ctrl+q")
        deadline = time.monotonic() + 30
        while self.app.running():
            self.assertLess(time.monotonic(), deadline, "Ctrl+Q did not quit during the flood")
            shown = self.dialogs.shown()
            if len(shown) > 1:
                self.fail(f"more than one dialog at once: {shown}")
            if shown:
                try:
                    dialog = self.dialogs.wait()
                    dialog.press("このまま終了" if dialog.title == QUESTION else "OK")
                    self.dialogs.wait_gone(dialog)
                except (sandbox.SandboxError, TimeoutError):
                    # The app may quit under an alert it has only just shown.
                    if self.app.running():
                        raise
            time.sleep(0.2)
        self.assertEqual(self.app.wait(1), 0)


class CallbackFloodTest(driver.PageCase):
    """A thousand forged callbacks while an authentication runs: nothing crashes, and only the
    first one the app is given ends the authentication (a real one loads the workspace once with
    its code)."""

    extra_hosts = ()
    handles_callbacks = True
    start_path = "/app/kestrino/e2e/sign-in"

    @classmethod
    def setUpClass(cls):
        start_own_sandbox(cls)
        cls.launch()
        cls.seed = int(os.environ.get(FLOOD_SEED_ENV) or time.time_ns() % 1_000_000)
        print(f"forged callbacks from seed {cls.seed} ({FLOOD_SEED_ENV})", file=sys.stderr)

    def start_authentication(self, challenge):
        page = self.fresh_page()
        self.driver.send(page, "the button armed", do="arm", action="href",
                         url=authorize_address(challenge))
        opened = len(self.box.opened())
        self.driver.click(page, "button-action")
        handed = self.driver.wait_opened(opened)
        self.assertEqual(len(handed), 1, f"one authentication, these hand-offs: {handed}")
        self.assertTrue(handed[0].startswith(BRIDGE + "?"), handed[0])
        return page

    def assert_loaded_once(self, mark, opened, expected, what):
        """The window loads expected and nothing else; no dialog, no hand-off, still running."""
        load = self.assert_only_load(mark, expected, what)
        self.assertEqual(self.box.opened()[opened:], [], f"{what}: handed to the browser")
        self.assertEqual(self.driver.visible_windows(), [self.window], f"{what}: a dialog")
        self.assertTrue(self.app.running())
        # GLib's criticals are its misuse reports: none for any input.
        self.assertNotIn("CRITICAL", self.app.stderr(), what)
        self.driver.ping(driver.Page(load))

    def test_thousand_callbacks_over_the_bus_only_the_first_is_acted_on(self):
        # (the first callback the app gets, the one load it makes)
        real = "kestrino://oauth?code=realcode"
        forged = "kestrino://oauth:443?code=forgedcode"
        cases = ((real, f"{sandbox.WORKSPACE_URL}?code=realcode"),
                 (forged, f"{sandbox.WORKSPACE_URL}?error=access_denied"))
        for index, (first, expected) in enumerate(cases):
            with self.subTest(first=first):
                self.start_authentication(f"flood{index}")
                addresses = [first] + forged_callbacks.flood(self.seed + index, 999)
                mark, opened = self.driver.mark(), len(self.box.opened())
                seconds = forged_callbacks.open_over_the_bus(self.box, addresses)
                print(f"{len(addresses)} callbacks over the bus in {seconds:.1f} s",
                      file=sys.stderr)
                self.assert_loaded_once(mark, opened, expected, f"after the flood ({first})")

        # The flood left nothing behind: the next authentication ends with its own callback.
        self.start_authentication("after")
        mark, opened = self.driver.mark(), len(self.box.opened())
        self.assertEqual(self.box.open_address("kestrino://oauth?code=after"), 0)
        self.assert_loaded_once(mark, opened, f"{sandbox.WORKSPACE_URL}?code=after",
                                "an authentication after the flood")

    def test_callbacks_through_process_launches_crash_nothing(self):
        count = int(os.environ.get(LAUNCHES_ENV) or 24)
        rng = random.Random(self.seed)
        self.start_authentication("launches")
        mark, opened = self.driver.mark(), len(self.box.opened())
        # The first one ends the authentication: bytes that are no text at all, on the handler's
        # command line, reach the app (percent-encoded) and are refused. The real one right after
        # it, and any among the rest, come too late.
        addresses = ([b"kestrino://oauth?code=bytes\xff\xfe\xc0\x80",
                      "kestrino://oauth?code=floodsecond"]
                     + forged_callbacks.flood(self.seed, count - 4)
                     + [forged_callbacks.valid_callback(rng),
                        b"kestrino://oauth?code=flood\xe3\x81"])
        failed_opens = []
        started = time.monotonic()
        for index, address in enumerate(addresses):
            if index % 2 == 0 or isinstance(address, bytes):
                status, stderr = self.box.launch_again(driver.binary(), [address])
                self.assertEqual(status, 0, f"the handler given {address!r}: {stderr[-2000:]}")
                self.assertNotIn("CRITICAL", stderr, f"the handler given {address!r}")
            else:
                # gio itself turns some of these down; the app must take whatever it passes on.
                if self.box.open_address(address) != 0:
                    failed_opens.append(address)
            self.assertTrue(self.app.running(), f"the app ended after {address!r}")
        seconds = time.monotonic() - started
        print(f"{len(addresses)} callbacks through process launches in {seconds:.1f} s "
              f"({seconds / len(addresses) * 1000:.0f} ms each); gio open refused "
              f"{len(failed_opens)}", file=sys.stderr)
        self.assert_loaded_once(mark, opened, f"{sandbox.WORKSPACE_URL}?error=access_denied",
                                "after the launches")

if __name__ == "__main__":
    driver.main()
