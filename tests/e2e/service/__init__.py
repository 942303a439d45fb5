"""The stand-in service for the end-to-end tests (see server.py)."""

import json
import os

# The build's host settings, written at configure time (tests/CMakeLists.txt) and named by this
# variable under ctest; run by hand without it, the cases take the stand-in's own names, the
# defaults of a build. The sandbox's hosts file and certificates point both at the stand-in.
SETTINGS_ENV = "KESTRINO_E2E_BUILD_SETTINGS"
_settings = {}
if os.environ.get(SETTINGS_ENV):
    with open(os.environ[SETTINGS_ENV], encoding="utf-8") as settings_file:
        _settings = json.load(settings_file)

WORKSPACE_HOST = _settings.get("service_host", "workspace.kestrino.test")
AUTH_HOST = _settings.get("authorization_host", "auth.kestrino.test")
# A site outside the service, and another site to it (no subdomain of the service's: a browser
# treats those as the same site); a sandbox that lists it in extra_hosts sends it to the stand-in
# too, so any request that reaches it shows in the request log.
OUTSIDE_HOST = "outside-site.test"

# The pages name the hosts with these placeholders; send_page fills them in.
PAGE_PLACEHOLDERS = {b"@WORKSPACE_HOST@": WORKSPACE_HOST.encode(),
                     b"@AUTH_HOST@": AUTH_HOST.encode(),
                     b"@OUTSIDE_HOST@": OUTSIDE_HOST.encode()}
