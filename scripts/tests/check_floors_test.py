#!/usr/bin/env python3
"""The floor check run on small trees built for each case: it must pass what the floors allow and
fail, naming file, line and both folders, on an include of a floor above."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.dont_write_bytecode = True
import check_floors  # noqa: E402

# Floors in the shape of the build's list, lowest first: nested folders, siblings, the C header.
FLOORS = ["base/geometry", "base/files", "clustering", "tracer", "vec/svgdoc", "vec", "engine/pipeline",
          "model", "services/discovery", "services/bridge", "cli/mcp", "cli", "app", "bench"]


def run_check(files):
    """Writes files ({path: text}) into a fresh tree and runs the check on it: (exit code, message)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        message = io.StringIO()
        with contextlib.redirect_stderr(message):
            code = check_floors.main(["check_floors.py", root, *FLOORS])
        return code, message.getvalue()


class FloorCheckTest(unittest.TestCase):
    def test_includes_the_floors_allow_pass(self):
        cases = {
            "own folder and lower floors": {
                "engine/pipeline/route.cpp":
                    '#include "engine/pipeline/route.h"\n#include "base/geometry/point.h"\n',
                "engine/pipeline/route.h": "", "base/geometry/point.h": ""},
            "system and third-party headers": {
                "base/files/read.cpp": "#include <vector>\n#include <gtest/gtest.h>\n"},
            "shared test support from any floor": {
                "base/files/tests/read_test.cpp": '#include "tests/support/scratch_folder.h"\n',
                "tests/support/scratch_folder.h": ""},
            "the C header is vec's": {
                "engine/pipeline/call.cpp": '#include "vec/include/quorvel_vec.h"\n',
                "vec/include/quorvel_vec.h": ""},
            "a sibling listed earlier": {
                "services/bridge/server.cpp": '#include "services/discovery/file.h"\n',
                "services/discovery/file.h": ""},
            "a header beside the file, included by its bare name": {
                "base/files/tests/read_test.cpp": '#include "test_support.h"\n',
                "base/files/tests/test_support.h": "", "cli/test_support.h": ""},
            "a header outside the tree": {
                "base/files/read.cpp": '#include "cli/generated.h"\n'},
            "an angled name resolves from the root only": {
                "cli/run.cpp": "", "cli/string.h": "", "base/files/string.cpp": "#include <string.h>\n"},
        }
        for name, files in cases.items():
            with self.subTest(name):
                code, message = run_check(files)
                self.assertEqual(code, 0, message)
                self.assertEqual(message, "")

    def test_includes_of_a_floor_above_fail_naming_file_line_and_both_folders(self):
        cases = {
            "a test of a lower target includes an upper header": (
                {"base/files/tests/atomic_file_test.cpp":
                     "#include <string>\n\n#include \"cli/tests/run_process.h\"\n",
                 "cli/tests/run_process.h": ""},
                "base/files/tests/atomic_file_test.cpp:3: floor violation: base/files/ includes "
                "cli/tests/run_process.h of cli/"),
            "the longer folder decides between siblings": (
                {"services/discovery/file.cpp": '#include "services/bridge/server.h"\n',
                 "services/bridge/server.h": ""},
                "services/discovery/file.cpp:1: floor violation: services/discovery/ includes "
                "services/bridge/server.h of services/bridge/"),
            "a nested floor below its parent": (
                {"vec/svgdoc/tree.h": '  #  include "vec/library.h"\n', "vec/library.h": ""},
                "vec/svgdoc/tree.h:1: floor violation: vec/svgdoc/ includes vec/library.h of vec/"),
            "the C header from below vec": (
                {"tracer/trace.cpp": '#include "vec/include/quorvel_vec.h"\n',
                 "vec/include/quorvel_vec.h": ""},
                "tracer/trace.cpp:1: floor violation: tracer/ includes vec/include/quorvel_vec.h of vec/"),
            "a relative path up into another folder": (
                {"clustering/tests/walk_test.cpp": '#include "../../tracer/config.h"\n',
                 "tracer/config.h": ""},
                "clustering/tests/walk_test.cpp:1: floor violation: clustering/ includes "
                "tracer/config.h of tracer/"),
            "a header of the model above the pipeline": (
                {"engine/pipeline/decode.h": '#include "model/actor/actor.h"\n', "model/actor/actor.h": ""},
                "engine/pipeline/decode.h:1: floor violation: engine/pipeline/ includes "
                "model/actor/actor.h of model/"),
        }
        for name, (files, expected) in cases.items():
            with self.subTest(name):
                code, message = run_check(files)
                self.assertEqual(code, 1)
                self.assertIn(expected, message)
                self.assertIn("1 include(s) of a higher floor", message)

    def test_every_violation_is_reported_not_only_the_first(self):
        code, message = run_check({
            "base/geometry/point.h": '#include "base/files/read.h"\n#include "app/window.h"\n',
            "base/files/read.h": '#include "bench/main.h"\n',
            "app/window.h": "", "bench/main.h": ""})
        self.assertEqual(code, 1)
        self.assertIn("base/geometry/point.h:1:", message)
        self.assertIn("base/geometry/point.h:2:", message)
        self.assertIn("base/files/read.h:1:", message)
        self.assertIn("3 include(s) of a higher floor", message)


if __name__ == "__main__":
    unittest.main()
