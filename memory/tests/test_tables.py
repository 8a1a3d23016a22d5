# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""looks.py and settings.py, the view's two tables: how each state and
mark looks, and the settings it takes, each parsed or refused."""

import re
import unittest

from memview import Refused, looks, settings, states, svg


def style_rules():
    """The pictures' style sheet, as (selector, declarations) pairs."""
    return re.findall(r"^\s*([^{}\n]+?)\s*\{([^}]*)\}", svg.STYLE, re.M)


class Looks(unittest.TestCase):
    def test_every_state_and_mark_has_a_look_that_is_styled_and_in_the_legend(self):
        named = [value for name, value in vars(states).items() if name.startswith("STATE_")]
        self.assertEqual(set(named), set(looks.STATES))
        styled = re.findall(r"\.([\w-]+)", " ".join(selector for selector, _ in style_rules()))
        for name, found in list(looks.STATES.items()) + list(looks.MARKS.items()):
            with self.subTest(name=name):
                # A null pointer and one outside its object are drawn in a
                # pointer's box, which their legends show.
                self.assertIn(found.css if name not in ("null", "outside") else "pointer",
                              styled)
                self.assertTrue(found.legend)
                self.assertIn(name if name != states.STATE_SET else "set", looks.LEGEND_ORDER)
        self.assertEqual(looks.legend_marks({"dangling", "set", "nothing", "undefined"}),
                         ["set", "undefined", "dangling"])

    def test_red_is_undefined_behaviour_and_nothing_else_and_each_colour_has_one_meaning(self):
        colours = {"#cf222e": "undefined", "#1a7f37": "read", "#0550ae": "written",
                   "#bf8700": "leaked"}
        for selector, declarations in style_rules():
            for colour, meaning in colours.items():
                if colour in declarations.lower():
                    self.assertIn(meaning, selector, (colour, selector))
        for name, colour in svg.MARKERS:
            if colour in colours:
                self.assertTrue(name.startswith(colours[colour]), name)
        # The legends that say red: the rule broken, and a pointer's value
        # gone through against one, each drawn in a class of undefined.
        red = [(name, found.css) for name, found in list(looks.STATES.items()) +
               list(looks.MARKS.items()) if re.search(r"\bred\b", found.legend)]
        self.assertEqual([name for name, _ in red], ["undefined", "nowhere"])
        self.assertTrue(all(css.startswith("undefined") for _, css in red), red)

    def test_what_a_box_in_each_state_shows_and_whether_an_arrow_leaves_it(self):
        # A box shows no value where the bytes hold none the program gave,
        # and an arrow leaves only a pointer that is set and not gone.
        cases = {"set": (True, True, None), "not set": (False, False, "not set"),
                 "partly set": (True, True, None), "not known": (False, False, "not known"),
                 "gone": (True, False, "gone"), "freed": (True, False, "freed"),
                 "leaked": (True, True, None), "spare": (False, False, None),
                 "not declared yet": (False, False, "not declared yet")}
        self.assertEqual(set(cases), set(looks.STATES))
        for state, (value, arrows, word) in cases.items():
            self.assertEqual((looks.shows_value(state), looks.draws_arrows(state),
                              looks.table_word(state)), (value, arrows, word), state)


class Settings(unittest.TestCase):
    def test_each_setting_is_parsed_from_what_gdb_or_the_batch_command_gives(self):
        cases = [
            ("stop_limit", None, 500), ("stop_limit", "", 500), ("stop_limit", 7, 7),
            ("stop_limit", "12", 12), ("stop_limit", " 9 ", 9), ("step_seconds", 1, 1),
            ("memcheck", None, False), ("memcheck", 1, True), ("memcheck", 0, False),
            ("memcheck", "on", True), ("memcheck", "YES", True), ("memcheck", "true", True),
            ("memcheck", "off", False), ("memcheck", "No", False), ("debug", "0", False),
            ("memory_dir", None, None), ("memory_dir", "~/pictures", "~/pictures"),
            ("compare", 5, "5"), ("snapshots", "run.json", "run.json"),
        ]
        for name, given, value in cases:
            self.assertEqual(settings.read(name, lambda setting: given), value, (name, given))

    def test_a_value_it_cannot_take_is_refused_in_one_line_that_names_the_setting(self):
        cases = [
            ("stop_limit", 0, "$stop_limit must be a whole number of 1 or more, not 0"),
            ("stop_limit", -3, "$stop_limit must be a whole number of 1 or more, not -3"),
            ("step_seconds", "soon", "$step_seconds must be a whole number of 1 or more, "
             "not 'soon'"),
            ("stop_limit", 2.5, "$stop_limit must be a whole number of 1 or more, not 2.5"),
            ("stop_limit", True, "$stop_limit must be a whole number of 1 or more, not True"),
            ("memcheck", "maybe", "$memcheck is on or off, not 'maybe'"),
        ]
        for name, given, said in cases:
            with self.assertRaises(Refused) as refused:
                settings.read(name, lambda setting: given)
            self.assertEqual(str(refused.exception), said)
            self.assertNotIn("\n", str(refused.exception))

    def test_each_setting_has_one_name_a_parameter_a_default_and_words(self):
        self.assertEqual([(setting.name, setting.parameter) for setting in settings.SETTINGS], [
            ("memory_dir", "memory-dir"), ("stop_limit", "memory-stop-limit"),
            ("step_seconds", "memory-step-seconds"), ("compare", "memory-compare"),
            ("redraw", "memory-redraw"), ("memcheck", "memory-memcheck"),
            ("snapshots", "memory-snapshots"), ("debug", "memory-debug")])
        for setting in settings.SETTINGS:
            self.assertIn(setting.kind, ("text", "path", "count", "switch"))
            self.assertTrue(setting.doc.endswith("."), setting.name)
            self.assertEqual(settings.default(setting.name), setting.default)
        # The one read asks for the setting it names.
        asked = []
        settings.read("step_seconds", lambda setting: asked.append(setting.name))
        self.assertEqual(asked, ["step_seconds"])


if __name__ == "__main__":
    unittest.main()
