"""Runs one end-to-end module as CTest runs it (test e2e_<module>):
    python3 run_module.py MODULE       (from the module's folder)
The Wine prefixes the module makes live in a folder of its own, which is emptied before the
run. After a run where every test passed the folder is removed; after a failure it is kept
for a look at the registry and the drive, and the last line of the output says where."""

import os
import shutil
import sys
import unittest

import harness


def stop_servers(folder):
    for name in sorted(os.listdir(folder)):
        prefix = os.path.join(folder, name)
        if os.path.isdir(prefix):
            harness.stop_wineserver(prefix)


def main():
    module = sys.argv[1]
    sys.path.insert(0, os.getcwd())
    folder = os.path.join(harness.BUILD_DIR, "e2e-prefixes", module)
    if os.path.isdir(folder):
        stop_servers(folder)
        shutil.rmtree(folder)
    harness.PREFIX_DIR = folder
    result = unittest.main(module=module, argv=[sys.argv[0], "-v"], exit=False).result
    if os.path.isdir(folder):
        stop_servers(folder)
        if result.wasSuccessful():
            shutil.rmtree(folder)
        else:
            print(f"Wine prefixes of this run kept in {folder}", file=sys.stderr)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
