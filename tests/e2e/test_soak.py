#!/usr/bin/env python3
"""Load held: one app through many reloads, downloads and authentication round trips stays
responsive, leaves no temporary file where it saved, and no process of it keeps memory per step.

    test_soak.py --binary path/to/kestrino [--artifacts DIR] [--reloads N] [--downloads N]
                 [--authentications N] [unittest options]

The soak runs once for the class (soak_driver.py); each test reads one outcome of it. Its report
goes to the output and, with --artifacts, to soak.txt there (every sample to soak-trace.tsv);
bench/soak.py runs the same soak as a benchmark and keeps its latest report.
"""

import argparse
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import driver  # noqa: E402
import soak_driver  # noqa: E402

COUNTS_ENV = "KESTRINO_SOAK_COUNTS"
DEFAULT_COUNTS = (200, 50, 20)  # reloads, downloads, authentication round trips


def counts():
    given = os.environ.get(COUNTS_ENV)
    return tuple(int(n) for n in given.split(",")) if given else DEFAULT_COUNTS


def setUpModule():
    driver.enter()


class SoakTest(driver.InteractionCase):
    handles_callbacks = True

    @classmethod
    def setUpClass(cls):
        cls.start_sandbox()
        cls.launch()
        cls.soak = soak_driver.Soak(cls)
        try:
            cls.report = "\n".join(cls.soak.run(*counts()))
        except Exception:
            # What the phases that finished measured, for whoever reads the failure.
            if cls.soak.phases:
                cls.keep_report("stopped early; the phases until then:\n"
                                + "\n".join(cls.soak.report()))
            raise
        cls.keep_report(cls.report)

    @classmethod
    def keep_report(cls, report):
        print(report, flush=True)
        artifacts = os.environ.get(driver.ARTIFACTS_ENV)
        if artifacts:
            Path(artifacts).mkdir(parents=True, exist_ok=True)
            (Path(artifacts) / "soak.txt").write_text(report + "\n")
            # Every sample, for whoever wants to see a slope's points.
            (Path(artifacts) / "soak-trace.tsv").write_text(
                "\n".join(cls.soak.trace_lines()) + "\n")

    def test_still_responsive(self):
        self.assertTrue(self.app.running())
        self.assertLessEqual(self.soak.phases[-1].seconds, soak_driver.PROMPT_SECONDS)

    def test_nothing_temporary_left_and_every_saved_file_intact(self):
        self.assertEqual(self.soak.temporary_files(), [])
        self.assertEqual(self.soak.changed_files(), [])

    # A process's own memory (private dirty and swapped) is what a leak grows, and what no other
    # process on the machine moves; PSS is in the report only.
    def test_no_process_keeps_memory_per_step(self):
        slopes = self.soak.slopes()
        long_enough = {name for name, count in zip(soak_driver.REPEATED, counts())
                       if (count - int(count * soak_driver.WARM_UP_SHARE))
                       // soak_driver.STRETCHES >= soak_driver.STRETCH_STEPS}
        self.assertEqual({phase for phase, _name in slopes}, long_enough)
        # Every phase saw the app and the engine's two processes.
        for phase in long_enough:
            self.assertLessEqual({"kestrino", "WebKitWebProcess", "WebKitNetworkProcess"},
                                 {name for p, name in slopes if p == phase}, phase)
        over = {key: round(value, 1) for key, value in slopes.items()
                if value > soak_driver.SLOPE_LIMIT_KIB}
        self.assertEqual(over, {}, f"KiB kept per step\n{self.report}")


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--reloads", type=int)
    parser.add_argument("--downloads", type=int)
    parser.add_argument("--authentications", type=int)
    known, rest = parser.parse_known_args()
    given = (known.reloads, known.downloads, known.authentications)
    if any(n is not None for n in given):
        # Through the environment: the run inside the namespaces reads it there.
        os.environ[COUNTS_ENV] = ",".join(str(n if n is not None else d)
                                          for n, d in zip(given, DEFAULT_COUNTS))
    driver.main(rest)


if __name__ == "__main__":
    main()
