"""The Sandbox: everything one app runs against, put together from the parts of this package and
taken down again, and what the app did there (the page's reports, the service's requests)."""

import atexit
import json
import shutil
import ssl
import urllib.request
from pathlib import Path

from service import AUTH_HOST, WORKSPACE_HOST

from . import certificates, namespace
from .app import AppLauncher
from .desktop import DesktopSession
from .display import DisplayControl, start_xvfb, use_caller_display
from .network import isolate_network
from .processes import Children, read_json_lines, wait_until
from .session import SessionServices
from .stand_in import start_service


class Sandbox(DisplayControl, DesktopSession, SessionServices, AppLauncher):
    """Everything the app runs against. Use inside the namespace, as a context manager."""

    def __init__(self, root, *, caller_display=False, route_modules=(), artifacts=None,
                 screen="1920x1200x24", extra_hosts=(), certificate="valid"):
        self.root = Path(root)
        # Which of SERVER_CERTIFICATES the service shows; restart_service() changes it.
        certificates.check_name(certificate)
        self.certificate = certificate
        self._service = None
        self._client_tls = None  # the test's own TLS client context, made at the first post()
        # Further names the stand-in service answers for (sites outside the service, whose
        # requests then show in the request log).
        self.hosts = (WORKSPACE_HOST, AUTH_HOST, *extra_hosts)
        self.artifacts = Path(artifacts) if artifacts else None
        self.caller_display = caller_display
        self.route_modules = [str(Path(m).resolve()) for m in route_modules]
        self.screen = screen
        self._apps = []
        self._display_lock = None
        self._stopped = False
        self.leftovers = []
        self.env = {}

        self.tls = self.root / "tls"
        self.logs = self.root / "logs"
        self.shots = self.root / "screenshots"
        self.reports_path = self.logs / "reports.jsonl"
        self.requests_path = self.logs / "requests.jsonl"
        self.children = Children(self.logs)
        self._folders(self.root)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_exc):
        self.stop()

    # Setup.

    def start(self):
        namespace.check_inside(self.root)
        atexit.register(self.stop)
        namespace.stop_on_sigterm()
        for directory in (self.tls, self.logs, self.shots):
            directory.mkdir(parents=True, exist_ok=True)
        self._make_folders()
        certificates.make_certificates(self.tls, self.hosts)
        isolate_network(self.root / "etc", self.hosts)
        certificates.trust_in_namespace(self.tls)
        self._start_service()
        if self.caller_display:
            display = use_caller_display(self.runtime_dir)
        else:
            display, self._display_lock = start_xvfb(self.children, self.screen)
        self._write_desktop_config()
        self.env = self._app_environment(display)
        self._start_session_bus()

    def _start_service(self):
        self._service = start_service(
            self.children, self.tls / certificates.SERVER_CERTIFICATES[self.certificate],
            self.tls / "server.key", self.reports_path, self.requests_path, self.route_modules)

    def restart_service(self, certificate="valid"):
        """The stand-in service again, now showing the given certificate (SERVER_CERTIFICATES);
        the logs go on where they were."""
        certificates.check_name(certificate)
        self.children.stop_one(self._service, "service")
        self.certificate = certificate
        self._start_service()

    @property
    def service_pid(self):
        return self._service.pid

    def post(self, path, payload=None):
        """A POST from the test to the stand-in's workspace host (the JSON payload, or an empty
        body), trusting the run's CA; returns the JSON answer, if any."""
        data = b"" if payload is None else json.dumps(payload).encode()
        request = urllib.request.Request(f"https://{WORKSPACE_HOST}{path}", data=data,
                                         method="POST",
                                         headers={"Content-Type": "application/json"})
        if self._client_tls is None:
            self._client_tls = ssl.create_default_context(cafile=str(self.tls / "ca.pem"))
        with urllib.request.urlopen(request, context=self._client_tls, timeout=15) as response:
            body = response.read()
        return json.loads(body) if body else None

    # Teardown.

    def stop(self):
        if self._stopped:
            return
        self._stopped = True
        for app in self._apps:
            app.stop()
        self.children.stop()
        self.leftovers += namespace.sweep()
        if self._display_lock:
            self._display_lock.close()
            self._display_lock = None
        if self.artifacts:
            # Logs and screenshots outlive the run's folder, for whoever reads a failure.
            for folder in (self.logs, self.shots):
                target = self.artifacts / folder.name
                shutil.rmtree(target, ignore_errors=True)  # an earlier run's files would mislead
                shutil.copytree(folder, target)

    # What the app did.

    def reports(self):
        return read_json_lines(self.reports_path)

    def requests(self):
        return read_json_lines(self.requests_path)

    def wait_for_report(self, event, *, after=0, timeout=30, app=None):
        """The first report of this event at or after index `after` of reports()."""
        def probe():
            if app is not None:
                app.check_running(repr(event))
            for report in self.reports()[after:]:
                if report.get("event") == event:
                    return report
            return None
        try:
            return wait_until(probe, timeout, f"report {event!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; reports so far: {self.reports()}") from None
