"""The stand-in service for the end-to-end tests (see server.py)."""

# The app's build defaults; the sandbox's hosts file points both at the stand-in service.
WORKSPACE_HOST = "workspace.kestrino.test"
AUTH_HOST = "auth.kestrino.test"
