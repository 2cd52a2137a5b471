#!/usr/bin/env python3
"""Runs one end-to-end scenario: run_scenario.py MODULE:FUNCTION --exe
zibber.exe --probe zibber-probe.exe --out FOLDER. MODULE is a file of
tests/e2e/scenarios; FUNCTION takes a zibber_e2e.Session. Exit code 0 when the
scenario passes, 1 when it fails, 2 on bad arguments."""

import argparse
import importlib
import os
import sys
import traceback

# Keep the source tree free of compiled files.
sys.dont_write_bytecode = True

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "scenarios"))

import zibber_e2e  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description="Runs one end-to-end scenario of the toy under Wine.")
    parser.add_argument("scenario", help="MODULE:FUNCTION of tests/e2e/scenarios")
    parser.add_argument("--exe", required=True, help="zibber.exe")
    parser.add_argument("--probe", required=True, help="zibber-probe.exe")
    parser.add_argument("--out", required=True, help="folder for what the scenario saw")
    args = parser.parse_args()
    module_name, _, function_name = args.scenario.partition(":")
    try:
        scenario = getattr(importlib.import_module(module_name), function_name)
    except (ImportError, AttributeError) as e:
        parser.error(f"no scenario {args.scenario}: {e}")
    for f in (args.exe, args.probe):
        if not os.path.isfile(f):
            parser.error(f"no such file: {f}")

    session = zibber_e2e.Session(args.exe, args.probe, args.out)
    try:
        scenario(session)
    except zibber_e2e.Failure as e:
        session.log(f"FAIL {args.scenario}: {e}")
        session.log(f"what it saw is in {session.out}")
        return 1
    except Exception:
        session.log(f"ERROR {args.scenario}:\n{traceback.format_exc()}")
        session.log(f"what it saw is in {session.out}")
        return 1
    finally:
        session.close()
    print(f"PASS {args.scenario}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
