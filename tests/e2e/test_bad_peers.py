#!/usr/bin/env python3
"""Bad peers: a service whose certificate must be refused, pages that fight the leave probe or
flood alerts, and a flood of forged sign-in callbacks.

    test_bad_peers.py --binary path/to/kestrino [--artifacts DIR] [unittest options]

Each class runs in a sandbox of its own (a folder inside the run's), so the classes can also run
one at a time (ctest runs them as separate cases).
"""

import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import interaction_driver  # noqa: E402
import page_driver  # noqa: E402
import sandbox  # noqa: E402
import window_driver  # noqa: E402
from window_driver import FAILURE_TITLE, RECONNECT  # noqa: E402

BAD_CERTIFICATES = ("expired", "self-signed", "other-host")
# The buttons every state of the main window has: the header bar's menus and window controls.
WINDOW_CHROME = {"GtkMenuButton", "Minimize", "Maximize", "Close"}
FAILURE_BODY = "ネットワークを確認して、もう一度お試しください。\n保存済みの記録は削除されません。"


def setUpModule():
    root = sandbox.enter_namespace()
    page_driver.ROOT[0] = interaction_driver.ROOT[0] = root


def own_folder(case):
    """A sandbox folder for one class, inside the run's."""
    return page_driver.ROOT[0] / case.__name__


def artifacts_for(case):
    given = os.environ.get(page_driver.ARTIFACTS_ENV)
    return str(Path(given) / case.__name__) if given else None


def http_requests(box, since):
    """Requests the service read (a TLS handshake that failed logs no request)."""
    return [r for r in box.requests()[since:] if "path" in r]


def tls_failures(box, since=0):
    return [r["tls_error"] for r in box.requests()[since:] if "tls_error" in r]


class CertificateTest(window_driver.WindowCase):
    """The service shows a certificate the app must refuse: the reconnect view, no page, and no
    way past it but a service with a good certificate."""

    @classmethod
    def setUpClass(cls):
        interaction_driver._require_accessibility_tools()
        cls.box = sandbox.Sandbox(own_folder(cls), route_modules=window_driver.ROUTES,
                                  artifacts=artifacts_for(cls),
                                  certificate=BAD_CERTIFICATES[0])
        cls.addClassCleanup(cls.box.stop)
        cls.box.start()
        cls.box.env.pop("GTK_A11Y", None)
        cls.box.env.pop("NO_AT_BRIDGE", None)

    def failure_shown(self):
        return FAILURE_TITLE in self.main_window_node().texts()

    def test_refused_certificate_shows_the_reconnect_view_and_never_the_page(self):
        box = self.box
        app = box.launch(window_driver.binary(), list(self.launch_args))
        type(self).app = app
        type(self).window = app.window(timeout=60)
        self.driver = page_driver.PageDriver(box, app, self.window)
        self.dialogs = interaction_driver.AppDialogs(box, app, self.window)
        sandbox.wait_until(lambda: tls_failures(box), 60, "the first load's handshake")
        served_before = len(box.requests())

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
                self.assertEqual(view.texts(), [sandbox.APP_TITLE, FAILURE_TITLE, FAILURE_BODY],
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
                share = window_driver.page_share(box, self.window, f"certificate-{kind}")
                self.assertLess(share, 0.02, f"{kind}: the page shows")
                self.assertTrue(app.running())
                self.assertEqual(http_requests(box, served_before), [],
                                 f"{kind}: a request got past the handshake")

        # The view was the certificate's doing only: with a good one, 再接続 brings the page.
        box.restart_service("valid")
        mark = self.driver.mark()
        self.main_window_node().press(RECONNECT)
        self.driver.wait_load(mark, sandbox.WORKSPACE_URL, timeout=30)
        sandbox.wait_until(lambda: not self.failure_shown(), 15, "the reconnect view to go")
        self.assertGreater(window_driver.page_share(box, self.window, "certificate-valid"), 0.3)
        print(f"refused handshakes: {sorted(set(tls_failures(box)))}", file=sys.stderr)


if __name__ == "__main__":
    window_driver.main()
