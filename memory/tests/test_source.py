# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""source.py and stops.py: the statements of the source, the parts of the
head of a loop or an if, and each stop's identity, key and title."""

import unittest

from memview import model, source, stops

from .support import fixture, records_of

LINES = ["int main() {",                              # 1
         "  int x = f(1,",                            # 2
         "            2); // two lines",              # 3
         "  if (x == 0)",                             # 4
         "    x = 1;",                                # 5
         "  for (int k = 0; k < 3; k++)",             # 6
         "  } else",                                  # 7
         "  return x;",                               # 8
         "  int a = g(1,",                            # 9
         "            2,",                            # 10
         "            3,",                            # 11
         "            4,",                            # 12
         "            5);",                           # 13
         "  while (x < 3) {",                         # 14
         "    x++;",                                  # 15
         "    if (x == 2) {",                         # 16
         "      x += 2;",                             # 17
         "    }",                                     # 18
         "  }",                                       # 19
         "  do {",                                    # 20
         "    x--;",                                  # 21
         "  } while (x > 0);",                        # 22
         "}"]                                         # 23


def code(line):
    return source.code_line(LINES, line)


class Statements(unittest.TestCase):
    def test_a_statement_runs_to_its_end_but_an_if_or_a_loop_is_its_head(self):
        code = lambda line: model.code_line(LINES, line)
        self.assertEqual(model.statement_at(code, 2), "int x = f(1, 2);")
        self.assertEqual(model.statement_at(code, 4), "if (x == 0)")
        self.assertEqual(model.statement_at(code, 6), "for (int k = 0; k < 3; k++)")
        self.assertEqual(model.statement_at(code, 7), "} else")
        self.assertEqual(model.statement_at(code, 24), "")

    def test_the_lines_a_statement_takes_end_at_its_end_or_after_four(self):
        cases = [(2, [2, 3]), (4, [4]), (5, [5]), (9, [9, 10, 11, 12]), (14, [14]), (20, [20]),
                 (22, [22]), (24, [24])]
        for line, lines in cases:
            self.assertEqual(list(source.statement_lines(code, line)), lines, line)
        self.assertEqual(source.code_line(LINES, 3), "2);")
        self.assertEqual(source.code_line(LINES, 0), "")

    def test_a_head_is_taken_apart_as_written(self):
        cases = [
            ("for (int k = 0; k < 3; k++)",
             {"kind": "for", "start": "int k = 0", "test": "k < 3", "step": "k++", "body": ""}),
            ("for (int k = 0; k < 3; k++) x += k;",
             {"kind": "for", "start": "int k = 0", "test": "k < 3", "step": "k++",
              "body": "x += k;"}),
            ('for (const char *s = ";"; *s; s++) {',
             {"kind": "for", "start": 'const char *s = ";"', "test": "*s", "step": "s++",
              "body": ""}),
            ("for (int v : values)",
             {"kind": "for", "start": "int v : values", "test": "", "step": "", "body": ""}),
            ("while (f(a, b) < 3) {", {"kind": "while", "test": "f(a, b) < 3", "body": ""}),
            ("} while (x > 0);", {"kind": "do", "test": "x > 0", "body": ""}),
            ("if (x == 0) return 1;", {"kind": "if", "test": "x == 0", "body": "return 1;"}),
            ("} else if (p) {", {"kind": "if", "test": "p", "body": ""}),
            ("switch (c) {", {"kind": "switch", "test": "c", "body": ""}),
        ]
        for text, parts in cases:
            self.assertEqual(source.head_parts(text), parts, text)
        for text in ("x = 1;", "if (x", "} else", "do", "", None, "iffy(x);"):
            self.assertIsNone(source.head_parts(text), text)

    def test_a_control_line_is_a_head_or_the_else_or_do_that_starts_a_block(self):
        for text in ("if (x == 0)", "for (;;)", "} else", "else", "do", "} else if (x)",
                     "while (x) {"):
            self.assertTrue(source.is_control(text), text)
        for text in ("x = 1;", "}", "elsewhere();", "done = 1;", "", None):
            self.assertFalse(source.is_control(text), text)


def record(**fields):
    found = {"where": "after", "line": 9, "function": "main", "statement": "k < 2",
             "part": None}
    found.update(fields)
    return found


class Stops(unittest.TestCase):
    def test_a_stops_key_is_its_identity_and_which_time_it_comes(self):
        cases = [
            (record(), 1, "main after 9"),
            (record(part={"kind": "test"}), 2, "main after 9 test #2"),
            (record(function="down", where="before"), 1, "down before 9"),
            (record(where="end"), 1, "main end"),
            (record(function=None), 3, "? after 9 #3"),
        ]
        for fields, count, key in cases:
            self.assertEqual(stops.key_text(stops.identity(fields), count), key)
        # Which time is not part of the identity; where an end is, is not.
        self.assertEqual(stops.identity(record(part={"kind": "test", "gave": True})),
                         stops.identity(record(part={"kind": "test", "gave": False})))
        self.assertEqual(stops.identity(record(where="end", line=3)),
                         stops.identity(record(where="end", line=4)))
        self.assertNotEqual(stops.identity(record(line=3)), stops.identity(record(line=4)))

    def test_the_stops_of_a_loop_have_one_title_each_time_and_a_key_of_their_own(self):
        run = records_of("loop")
        tests = [item for item in run.records if (item["part"] or {}).get("kind") == "test"
                 and item["line"] == 9]
        self.assertEqual([item["title"] for item in tests],
                         ["after line 9: k < 2, the loop's test, which gave true"] * 2 +
                         ["after line 9: k < 2, the loop's test, which gave false"])
        self.assertEqual([item["key"] for item in tests],
                         ["main after 9 test", "main after 9 test #2", "main after 9 test #3"])
        keys = [item["key"] for item in run.records]
        self.assertEqual(len(set(keys)), len(keys))

    def test_a_title_says_where_the_stop_is_and_the_part_it_follows(self):
        cases = [
            (record(statement="int *ptr3 = &i;", line=24), "after line 24: int *ptr3 = &i;"),
            (record(where="before", function="f", statement="int y = 2;", line=3),
             "in f, before line 3: int y = 2;"),
            (record(where="at", statement="x = 1;", line=5),
             "at line 5, where gdb stopped: x = 1;"),
            (record(part={"kind": "test", "of": "for", "gave": True}),
             "after line 9: k < 2, the loop's test, which gave true"),
            (record(part={"kind": "test", "of": "if", "gave": False}, statement="x == 0"),
             "after line 9: x == 0, the test of the if, which gave false"),
            (record(part={"kind": "test", "of": "switch"}, statement="c"),
             "after line 9: c, the test of the switch"),
            (record(part={"kind": "start", "of": "for"}, statement="int k = 0"),
             "after line 9: int k = 0, the start of the loop"),
            (record(part={"kind": "step", "of": "for"}, statement="k++"),
             "after line 9: k++, the step of the loop"),
            (record(part={"kind": "body", "of": "for"}, statement="x += k;"),
             "after line 9: x += k;, the loop's statement"),
            (record(part={"kind": "body", "of": "if"}, statement="y = 1;"),
             "after line 9: y = 1;, the statement of the if"),
            (record(part={"kind": "pass", "of": "while"}, statement="x--; x > 0"),
             "after line 9: x--; x > 0, a pass of the loop"),
            (record(where="end", ended={"kind": "exited", "status": 3, "line": 8}),
             "the end: the program exited with status 3 during line 8"),
            (record(where="end", ended={"kind": "exited", "status": None}),
             "the end: the program exited with status 0"),
            (record(where="end", ended={"kind": "signal", "signal": "SIGSEGV", "line": 7}),
             "the end: the program received SIGSEGV during line 7, which ends it"),
            (record(where="end", ended={"kind": "returned"}), "the end: main returned"),
            (record(where="end", ended={"kind": "limit", "stops": 500}),
             "the end: the run was cut after 500 stops, the limit (memory-stop-limit)"),
            (record(where="end", ended={"kind": "limit", "stops": 9, "why": "too much"}),
             "the end: the run was cut after 9 stops: too much"),
            (record(where="end", ended={"kind": "cut", "line": 8, "seconds": 1}),
             "the end: the run was cut: line 8 was still running after 1 second "
             "(memory-step-seconds)"),
            (record(where="end", ended={"kind": "interrupted", "signal": "SIGINT"}),
             "the end: the run was stopped by SIGINT"),
            (record(where="end"), "the end: the program stopped"),
        ]
        for fields, title in cases:
            self.assertEqual(stops.title_of(fields), title)


# What program.Function.entry_facts gives for each part of a for loop's
# head, as each compiler lays it out: g++ jumps from the start to the test
# it puts after the step; clang++ falls through from the start into the
# test. The parts are the same.
GXX = {"start": {"test": False, "first": True, "to_test": False},
       "test": {"test": True, "first": False, "to_test": False},
       "step": {"test": False, "first": False, "to_test": True}}
CLANG = dict(GXX, start={"test": False, "first": True, "to_test": True})


class Parts(unittest.TestCase):
    def part(self, line, facts, next_line, same_frame=True):
        return stops.part_of(source.statement_at(code, line), facts, line, next_line, code,
                             same_frame)

    def test_the_part_of_a_head_is_told_from_the_facts_of_its_code_on_either_compiler(self):
        for layout in (GXX, CLANG):
            self.assertEqual(self.part(6, layout["start"], 6),
                             {"of": "for", "kind": "start", "text": "int k = 0"})
            self.assertEqual(self.part(6, layout["step"], 6),
                             {"of": "for", "kind": "step", "text": "k++"})
            self.assertEqual(self.part(6, layout["test"], 7),
                             {"of": "for", "kind": "test", "text": "k < 3", "gave": True})
        # Both compilers' facts, as their runs of one loop gave them.
        for name in ("loop", "loop-clang"):
            facts = [frames[0]["frames"][0]["entry"] for frames in fixture(name)["stops"]]
            self.assertEqual([fact for fact in facts if fact],
                             [GXX["start"] if name == "loop" else CLANG["start"], GXX["test"],
                              GXX["step"], GXX["test"], GXX["step"], GXX["test"]])
        self.assertEqual([item["title"] for item in records_of("loop").records],
                         [item["title"] for item in records_of("loop-clang").records])

    def test_a_test_gave_true_where_the_run_went_into_what_it_governs(self):
        cases = [
            # An if: into its statement, or past it.
            ((4, None, 5), {"kind": "test", "gave": True}),
            ((4, None, 6), {"kind": "test", "gave": False}),
            # A while and its block: into the block, or past its brace.
            ((14, None, 15), {"kind": "test", "gave": True}),
            ((14, None, 20), {"kind": "test", "gave": False}),
            ((16, None, 17), {"kind": "test", "gave": True}),
            ((16, None, 19), {"kind": "test", "gave": False}),
            # A do's test: back up into the loop, or on.
            ((22, None, 21), {"kind": "test", "gave": True}),
            ((22, None, 23), {"kind": "test", "gave": False}),
            # Into a call: where the test went is not known.
            ((4, None, 5, False), {"kind": "test", "gave": None}),
        ]
        for arguments, expected in cases:
            found = self.part(*arguments)
            self.assertEqual({key: found.get(key) for key in expected}, expected, arguments)

    def test_a_test_with_its_statement_on_its_line_gave_true_where_that_ran_next(self):
        one_line = {1: "if (x == 1) y = 2;", 2: "while (x < 3) x++;",
                    3: "if (x > 9) { x = 1; } else { x = 2; }", 4: "return x;"}
        code = lambda line: one_line.get(line, "")
        test = {"test": True, "first": True, "to_test": False}
        cases = [
            # The test a stop of its own: its statement next, or the next line.
            ((1, test, 1), True), ((1, test, 2), False),
            ((2, test, 2), True), ((2, test, 3), False),
            # The whole line one step: the statement ran with the test, or
            # not; an else on the line runs on it whichever way it went.
            ((1, None, 2), None), ((3, test, 3), None), ((3, test, 4), None),
        ]
        for (line, facts, next_line), gave in cases:
            found = stops.part_of(code(line), facts, line, next_line, code)
            self.assertEqual((found["kind"], found["gave"]), ("test", gave),
                             (line, facts, next_line))

    def test_a_loop_on_one_line_stopped_at_again_is_a_pass_and_a_line_no_head_is_no_part(self):
        self.assertEqual(self.part(14, None, 14),
                         {"of": "while", "kind": "pass", "text": "x < 3"})
        self.assertEqual(self.part(6, None, 6)["kind"], "pass")
        self.assertIsNone(self.part(6, None, 7))
        self.assertIsNone(self.part(5, None, 6))
        self.assertIsNone(self.part(6, {"test": False, "first": False, "to_test": False}, 7))

    def test_the_statement_a_head_governs_ends_at_its_block_or_its_statement(self):
        cases = [(4, 5), (14, 19), (16, 18), (20, 22)]
        for line, end in cases:
            self.assertEqual(stops.body_end(code, line), end, line)


if __name__ == "__main__":
    unittest.main()
