"""The stand-in service for the end-to-end tests (see server.py)."""

import json
import os

# The build's settings, written at configure time (tests/CMakeLists.txt) and named by this
# variable under ctest; run by hand without it, the cases take the defaults of a build, the
# stand-in's own names. The sandbox's hosts file and certificates point the hosts at the
# stand-in.
SETTINGS_ENV = "KESTRINO_E2E_BUILD_SETTINGS"
_settings = {}
if os.environ.get(SETTINGS_ENV):
    with open(os.environ[SETTINGS_ENV], encoding="utf-8") as settings_file:
        _settings = json.load(settings_file)

WORKSPACE_HOST = _settings.get("service_host", "workspace.kestrino.test")
AUTH_HOST = _settings.get("authorization_host", "auth.kestrino.test")
# Empty strings where the build carries none (no version, no build number, no updates, no key).
VERSION = _settings.get("version", "1.0.0")
BUILD_NUMBER = _settings.get("build_number", "1")
UPDATE_FEED_URL = _settings.get("update_feed_url",
                                f"https://{WORKSPACE_HOST}/kestrino/updates/feed.json")
# The key the application itself trusts (the updater cases' own build trusts a key of theirs).
UPDATE_PUBLIC_KEY = _settings.get("update_public_key", "")
# A site outside the service, and another site to it (no subdomain of the service's: a browser
# treats those as the same site); a sandbox that lists it in extra_hosts sends it to the stand-in
# too, so any request that reaches it shows in the request log.
OUTSIDE_HOST = "outside-site.test"

# The pages name the hosts with these placeholders; send_page fills them in.
PAGE_PLACEHOLDERS = {b"@WORKSPACE_HOST@": WORKSPACE_HOST.encode(),
                     b"@AUTH_HOST@": AUTH_HOST.encode(),
                     b"@OUTSIDE_HOST@": OUTSIDE_HOST.encode()}
