"""The stand-in service for the end-to-end tests (see server.py)."""

# The app's build defaults; the sandbox's hosts file points both at the stand-in service.
WORKSPACE_HOST = "workspace.kestrino.test"
AUTH_HOST = "auth.kestrino.test"
# A site outside the service; a sandbox that lists it in extra_hosts sends it to the stand-in too,
# so any request that reaches it shows in the request log.
OUTSIDE_HOST = "outside.kestrino.test"
