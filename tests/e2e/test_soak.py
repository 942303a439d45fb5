#!/usr/bin/env python3
"""Load held: one app through many reloads, downloads and sign-in round trips stays responsive,
leaves no temporary file where it saved, and its process tree's memory stays near its first.

    test_soak.py --binary path/to/kestrino [--artifacts DIR] [--reloads N] [--downloads N]
                 [--sign-ins N] [unittest options]

The phases and measurements are soak_driver.py's; bench/soak.py runs the full counts.
"""

import argparse
import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import interaction_driver  # noqa: E402
import soak_driver  # noqa: E402

COUNTS_ENV = "KESTRINO_SOAK_COUNTS"
DEFAULT_COUNTS = (200, 50, 20)  # reloads, downloads, sign-in round trips


def counts():
    given = os.environ.get(COUNTS_ENV)
    return tuple(int(n) for n in given.split(",")) if given else DEFAULT_COUNTS


def setUpModule():
    interaction_driver.enter()


class SoakTest(interaction_driver.InteractionCase):
    @classmethod
    def setUpClass(cls):
        cls.start_sandbox()
        cls.launch()

    def test_reloads_downloads_and_sign_ins_hold_memory_and_leave_nothing(self):
        reloads, downloads, sign_ins = counts()
        soak = soak_driver.Soak(self)
        lines = soak.run(reloads, downloads, sign_ins)
        report = "\n".join(lines)
        print(report, flush=True)
        artifacts = os.environ.get(interaction_driver.ARTIFACTS_ENV)
        if artifacts:
            Path(artifacts).mkdir(parents=True, exist_ok=True)
            (Path(artifacts) / "soak.txt").write_text(report + "\n")

        self.assertTrue(self.app.running())
        self.assertLessEqual(soak.phases[-1].seconds, soak_driver.PROMPT_SECONDS)
        self.assertEqual(soak.temporary_files(), [])
        self.assertEqual(soak.changed_files(), [], "a saved file changed afterwards")
        self.assertLessEqual(soak.growth(), soak_driver.PSS_GROWTH_LIMIT,
                             f"the tree's PSS grew too much:\n{report}")


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--reloads", type=int)
    parser.add_argument("--downloads", type=int)
    parser.add_argument("--sign-ins", type=int)
    known, rest = parser.parse_known_args()
    given = (known.reloads, known.downloads, known.sign_ins)
    if any(n is not None for n in given):
        # Through the environment: the run inside the namespaces reads it there.
        os.environ[COUNTS_ENV] = ",".join(str(n if n is not None else d)
                                          for n, d in zip(given, DEFAULT_COUNTS))
    sys.argv = [sys.argv[0], *rest]
    interaction_driver.main()


if __name__ == "__main__":
    main()
