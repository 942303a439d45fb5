#!/usr/bin/env python3
"""The Debian package, end to end: installed with apt-get, started from its installed path
against the stand-in service, removed with apt-get, leaving nothing behind.

    test_package.py --deb build/package/kestrino_<version>_<arch>.deb [--artifacts DIR]

Installing needs root (or sudo without a password; without either the case is skipped, exit
status 77). The computer itself is not touched: the process moves into a mount namespace of
its own whose root is an overlay of the running system with a scratch layer in memory on top,
so apt-get and dpkg write only to that layer, and every file the package leaves behind after
its removal is one that layer still holds. The running system supplies the package's
dependencies, so apt-get fetches nothing. The installed program runs the launch cases
(test_launch.py) in their own sandbox.
"""

import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SKIPPED = 77
CLONE_NEWNS = 0x00020000
APP_ID = "org.kestrino.Kestrino"
INSTALLED = "/usr/bin/kestrino"
MIME_CACHE = Path("/usr/share/applications/mimeinfo.cache")
OPTIONS = {}


def shell(*command, timeout=300, check=True):
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                            env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed ({result.returncode}):\n"
                             f"{result.stdout[-3000:]}\n{result.stderr[-3000:]}")
    return result


def enter_private_root(keep):
    """Makes this process's root an overlay of / with an in-memory upper layer, in a mount
    namespace of its own; keep are host paths bound into it as they are (shared with the host).
    Returns a descriptor of the upper layer, which outlives the old root's mounts."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWNS)")
    shell("mount", "--make-rprivate", "/")
    scratch = Path(tempfile.mkdtemp(prefix="kestrino-package-"))
    shell("mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", str(scratch))
    for part in ("upper", "work", "root"):
        (scratch / part).mkdir()
    root = scratch / "root"
    shell("mount", "-t", "overlay", "overlay", "-o",
          f"lowerdir=/,upperdir={scratch / 'upper'},workdir={scratch / 'work'}", str(root))
    for system in ("proc", "sys", "dev"):
        shell("mount", "--rbind", f"/{system}", str(root / system))
    # /tmp as the host has it: the sandboxes' display locks live there. Not recursive, so the
    # scratch layer stays out of the new root.
    for path in ["/tmp", *sorted(keep, key=len)]:  # a folder before what lies inside it
        (root / path.lstrip("/")).mkdir(parents=True, exist_ok=True)
        shell("mount", "--bind", path, str(root / path.lstrip("/")))
    upper = os.open(scratch / "upper", os.O_RDONLY | os.O_DIRECTORY)
    os.chdir(root)
    (root / ".old-root").mkdir()
    shell("pivot_root", ".", ".old-root")
    os.chdir("/")
    shell("umount", "-l", "/.old-root")
    os.rmdir("/.old-root")
    # The mount point in the host's /tmp; its tmpfs lives on only in this namespace.
    os.rmdir(scratch)
    return upper


def left_in_layer(upper):
    """Paths (from /) that the scratch layer holds with "kestrino" in their name, deletions of
    the lower layer's files (character devices 0:0) aside."""
    top = f"/proc/self/fd/{upper}"
    found = []
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            whiteout = (info.st_mode & 0o170000) == 0o020000 and info.st_rdev == 0
            if "kestrino" in name.lower() and not whiteout:
                found.append(path[len(top):])
    return sorted(found)


class PackageTest(unittest.TestCase):
    def test_installs_runs_from_its_path_and_removes_cleanly(self):
        deb = Path(OPTIONS["deb"])
        artifacts = Path(OPTIONS["artifacts"])
        artifacts.mkdir(parents=True, exist_ok=True)
        upper = enter_private_root([str(deb.parent), str(artifacts), str(HERE.parents[1])])
        self.assertFalse(Path(INSTALLED).exists(), "kestrino is installed on this computer")

        # apt-get resolves the dependencies (all on this computer already) and runs the
        # triggers that the desktop's databases declare.
        result = subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends",
                                 f"./{deb.name}"], cwd=deb.parent, capture_output=True,
                                text=True, timeout=600,
                                env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
        (artifacts / "apt-get-install.log").write_text(result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        files = shell("dpkg-query", "-L", "kestrino").stdout.split()
        for wanted in (INSTALLED, f"/usr/share/applications/{APP_ID}.desktop",
                       f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
                       f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                       "/usr/share/doc/kestrino/copyright",
                       "/usr/share/kestrino/licenses/libwebkitgtk-6.0-4.txt"):
            self.assertIn(wanted, files)
            self.assertTrue(Path(wanted).is_file(), wanted)
        # What the package put in place is what the scratch layer holds, which makes its
        # emptiness after the removal mean something.
        self.assertIn(INSTALLED, left_in_layer(upper))
        self.assertIn(f"x-scheme-handler/kestrino={APP_ID}.desktop", MIME_CACHE.read_text(),
                      "the desktop database's trigger did not run")
        self.assertEqual(list(Path("/var/lib/dpkg/info").glob("kestrino.*inst")), [],
                         "the package has maintainer scripts")

        # The installed program, from its installed path, against the stand-in service. The
        # launch sandbox's user namespace maps root alone, so there root may not enter a folder
        # of another user that is closed to others (a home folder is 0700 on Debian 13): the
        # cases run from a copy in /tmp, and their artifacts are copied back.
        scratch = Path(tempfile.mkdtemp(prefix="kestrino-package-e2e-"))
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        shutil.copytree(HERE, scratch / "e2e",
                        ignore=shutil.ignore_patterns("artifacts", "__pycache__"))
        launch = subprocess.run([sys.executable, str(scratch / "e2e" / "test_launch.py"),
                                 "--binary", INSTALLED, "--artifacts", str(scratch / "launch")],
                                capture_output=True, text=True, timeout=240)
        if (scratch / "launch").is_dir():
            shutil.copytree(scratch / "launch", artifacts / "launch", dirs_exist_ok=True)
        (artifacts / "launch.log").write_text(launch.stdout + launch.stderr)
        self.assertEqual(launch.returncode, 0, launch.stderr[-4000:])

        result = shell("apt-get", "remove", "-y", "-q", "kestrino")
        (artifacts / "apt-get-remove.log").write_text(result.stdout + result.stderr)
        status = shell("dpkg-query", "-W", "-f=${Status}", "kestrino", check=False).stdout
        self.assertNotIn("installed", status.replace("not-installed", ""))
        self.assertEqual([f for f in files if os.path.lexists(f) and not os.path.isdir(f)], [])
        self.assertEqual(left_in_layer(upper), [])
        self.assertNotIn(APP_ID, MIME_CACHE.read_text() if MIME_CACHE.exists() else "")


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--artifacts", default=str(Path(tempfile.gettempdir())
                                                   / "kestrino-package-artifacts"))
    known, rest = parser.parse_known_args()
    OPTIONS["deb"] = str(Path(known.deb).resolve())
    OPTIONS["artifacts"] = str(Path(known.artifacts).resolve())
    if not Path(OPTIONS["deb"]).is_file():
        sys.exit(f"{OPTIONS['deb']}: no such package; build it with cpack -G DEB")
    if os.geteuid() != 0:
        # Made by the user, so that the other cases' artifacts beside it stay the user's.
        Path(OPTIONS["artifacts"]).mkdir(parents=True, exist_ok=True)
        if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"],
                                                   capture_output=True).returncode == 0:
            os.execvp("sudo", ["sudo", "-n", "--preserve-env=PATH", sys.executable,
                               *sys.argv])
        print("SKIPPED: installing the package needs root or sudo without a password")
        sys.exit(SKIPPED)
    # Through sudo this is the user's PATH, which on Debian lacks the system folders that hold
    # pivot_root and what dpkg runs (ldconfig, start-stop-daemon).
    path = os.environ.get("PATH", "").split(":")
    os.environ["PATH"] = ":".join([*path, *(d for d in ("/usr/sbin", "/sbin") if d not in path)])
    program = unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2,
                            exit=False)
    # Through sudo: what root wrote among the artifacts goes back to the user who asked.
    owner = os.environ.get("SUDO_UID"), os.environ.get("SUDO_GID")
    if all(owner):
        for folder, _dirs, files in os.walk(OPTIONS["artifacts"]):
            for path in [folder, *(os.path.join(folder, f) for f in files)]:
                os.lchown(path, int(owner[0]), int(owner[1]))
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
