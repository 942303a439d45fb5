"""`python3 tests/e2e/sandbox run -- COMMAND...`: see command.py."""

import sys
from pathlib import Path

# The folder of the cases, where this package and the stand-in service live, in place of this
# package's own folder (its module names are not for import on their own).
sys.path[0] = str(Path(__file__).resolve().parents[1])

from sandbox.command import main  # noqa: E402

sys.exit(main())
