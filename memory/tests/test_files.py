# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""files.py: a run's files written into a directory that holds others'
files, with links planted in it, another run beside, and no room; what a
run leaves there, and what one that fails does not touch. What the view
does with them in gdb, on a full disk and a read-only one, is
tests/memory_files.bats's."""

import errno
import fcntl
import hashlib
import os
import re
import resource
import shutil
import signal
import stat
import tempfile
import unittest
from unittest import mock

from memview import Refused, files, page

from .support import records_of

SOURCE = ["int main() {", "  return 0;", "}"]


def draw(directory, records):
    """A run drawn to its end into the directory."""
    directory = files.prepare(directory)
    for record in records:
        files.write_stop(directory, record, 500)
    files.write_page(directory, records, "heap.cpp", SOURCE, 500)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def state(directory):
    """Everything under the directory as lstat sees it: each file's mode
    and a digest of its bytes, each link's target, and what else there
    is."""
    found = {}
    for top, directories, names in os.walk(directory):
        for name in directories + names:
            path = os.path.join(top, name)
            status = os.lstat(path)
            if stat.S_ISLNK(status.st_mode):
                found[os.path.relpath(path, directory)] = ("link", os.readlink(path))
            elif stat.S_ISREG(status.st_mode):
                with open(path, "rb") as source:
                    found[os.path.relpath(path, directory)] = (status.st_mode,
                                                               digest(source.read()))
            else:
                found[os.path.relpath(path, directory)] = (status.st_mode,)
    return found


class Directory(unittest.TestCase):
    """A directory holding the last run's files and others' files beside."""

    def setUp(self):
        self.addCleanup(files.abandon)
        temporary = tempfile.TemporaryDirectory()
        self.addCleanup(temporary.cleanup)
        self.root = temporary.name
        self.directory = os.path.join(self.root, "memory")
        self.secret = os.path.join(self.root, "secret")
        self.run = records_of("heap").records
        # The last run: one stop more than the next, so that a file of its
        # is the next's to remove rather than to replace.
        self.last = self.run + [dict(self.run[-1], stop=len(self.run) + 1)]
        self.fresh()

    def fresh(self):
        """The last run's files in the directory, with others' beside them,
        and outside it a file only its owner may read."""
        files.abandon()
        for name in os.listdir(self.root):
            path = os.path.join(self.root, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        draw(self.directory, self.last)
        for name, text in (("notes.txt", "mine\n"), ("drawing.svg", "<svg/>\n")):
            with open(os.path.join(self.directory, name), "w", encoding="utf-8") as out:
                out.write(text)
        with open(self.secret, "w", encoding="utf-8") as out:
            out.write("not the view's\n")
        os.chmod(self.secret, 0o600)

    def assert_refused_and_unchanged(self, action, said):
        """Fails unless action is refused, saying said, and leaves the
        directory and the file outside it as they were; returns what it
        said."""
        before, secret = state(self.directory), files.read(self.secret)
        with self.assertRaises(Refused) as raised:
            action()
        files.abandon()
        self.assertIn(said, str(raised.exception))
        self.assertEqual(state(self.directory), before)
        self.assertEqual(files.read(self.secret), secret)
        return str(raised.exception)

    def test_a_run_replaces_the_last_runs_files_and_nothing_else(self):
        draw(self.directory, self.run)
        drawn = [name for record in self.run for name in files.names(record, 500)]
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted(drawn + [files.PAGE, "notes.txt", "drawing.svg"]))
        last = os.path.join(self.directory, files.names(self.run[-1], 500)[0])
        self.assertEqual(files.record_in(files.read(last))[0], self.run[-1])
        self.assertIn(page.MARKER, files.read(os.path.join(self.directory, files.PAGE)))

    def test_a_file_under_a_views_name_that_it_did_not_draw_refuses_the_run_before_it(self):
        picture = files.names(self.run[2], 500)[0]

        def page_without_marker(path):
            # The page as the view drew it before pages had a marker, with
            # no pictures beside it.
            text = files.read(path).replace(page.MARKER, "")
            for name in os.listdir(self.directory):
                if files.PICTURE.match(name):
                    os.remove(os.path.join(self.directory, name))
            return text

        # Each makes the file at path, or returns the text to write there.
        cases = [
            ("index.html", lambda path: "<!DOCTYPE html><title>my page</title>\n"),
            ("001-after-line-3.svg", lambda path: "<svg/>\n"),
            ("1-end.svg", lambda path: "a look-alike\n"),
            (picture, lambda path: os.remove(path) or os.symlink(self.secret, path)),
            (picture, lambda path: os.remove(path) or os.mkdir(path)),
            (picture, lambda path: os.remove(path) or os.mkfifo(path)),
            ("index.html", page_without_marker),
        ]
        for name, make in cases:
            with self.subTest(name=name, make=make):
                self.fresh()
                path = os.path.join(self.directory, name)
                text = make(path)
                if text is not None:
                    with open(path, "w", encoding="utf-8") as out:
                        out.write(text)
                self.assert_refused_and_unchanged(
                    lambda: files.prepare(self.directory),
                    "%s is named like the view's files but is not one it drew" % path)

    def test_a_page_drawn_before_pages_had_a_marker_is_the_views_beside_its_pictures(self):
        path = os.path.join(self.directory, files.PAGE)
        old = files.read(path).replace(page.MARKER, "")
        with open(path, "w", encoding="utf-8") as out:
            out.write(old)
        draw(self.directory, self.run)
        self.assertIn(page.MARKER, files.read(path))

    def test_a_file_put_under_a_views_name_during_the_run_leaves_everything_as_it_was(self):
        # A link at a name the run writes, at one it would remove (the last
        # run's last stop's) and at the page's; a file of someone else's at
        # the page's; a hard link under a name the run never drew.
        written = files.names(self.run[1], 500)[1]
        removed = files.names(self.last[-1], 500)[0]
        cases = [
            (written, lambda path: os.remove(path) or os.symlink(self.secret, path)),
            (removed, lambda path: os.remove(path) or os.symlink(self.secret, path)),
            (files.PAGE, lambda path: os.remove(path) or os.symlink(self.secret, path)),
            (files.PAGE, lambda path: open(path, "w", encoding="utf-8").close()),
            ("7-end.svg", lambda path: os.link(self.secret, path)),
        ]
        for name, plant in cases:
            with self.subTest(name=name):
                self.fresh()
                path = os.path.join(self.directory, name)
                directory = files.prepare(self.directory)
                for record in self.run:
                    files.write_stop(directory, record, 500)
                plant(path)
                planted = state(self.directory)
                with self.assertRaises(Refused) as raised:
                    files.write_page(directory, self.run, "heap.cpp", SOURCE, 500)
                self.assertEqual(str(raised.exception), "%s was put there while the view ran, "
                                 "named like its files but not one it drew: the view replaces or "
                                 "removes only its own, and "
                                 "left the directory as it was" % path)
                self.assertEqual(state(self.directory), {
                    name: value for name, value in planted.items()
                    if not name.startswith(files.STAGE) and name != files.LOCK})
                self.assertEqual(files.read(self.secret), "not the view's\n")

    def test_a_file_put_at_a_name_between_its_check_and_its_rename_is_left_alone(self):
        # In the moment between taking the last run's file aside and putting
        # the new one at its name, a file is made there: it is kept, the files
        # already put in place are taken back, and the last run's put back,
        # but the one whose name is taken now, which stays where the run says.
        target = files.names(self.run[3], 500)[0]
        real_place = files.place

        def place(name, from_fd, to_fd, to_name=None):
            if name == target and to_name is None:
                with open(os.path.join(self.directory, target), "w", encoding="utf-8") as out:
                    out.write("made in that moment\n")
            real_place(name, from_fd, to_fd, to_name)

        for renameat2 in (files._renameat2, None):
            with self.subTest(renameat2=renameat2):
                self.fresh()
                before = state(self.directory)
                with mock.patch.object(files, "place", place), \
                        mock.patch.object(files, "_renameat2", renameat2):
                    with self.assertRaises(Refused) as raised:
                        draw(self.directory, self.run)
                stage = [name for name in os.listdir(self.directory)
                         if name.startswith(files.STAGE)]
                self.assertEqual(len(stage), 1)
                self.assertEqual(str(raised.exception), "%s was put there while the view ran, "
                                 "named like its files but not one it drew: the view replaces or "
                                 "removes only its own, and "
                                 "put back all it had moved but what is in %s, whose names are "
                                 "taken now" % (os.path.join(self.directory, target),
                                                os.path.join(self.directory, stage[0])))
                kept = os.path.join(stage[0], "old-" + target)
                after = state(self.directory)
                self.assertEqual(after[kept][1], before[target][1])
                before.update({target: after[target], stage[0]: after[stage[0]],
                               kept: after[kept]})
                self.assertEqual(after[target][1], digest(b"made in that moment\n"))
                self.assertEqual(after, before)

    def test_either_way_of_putting_a_file_in_place_replaces_nothing(self):
        source = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, source)
        target = os.open(self.directory, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, target)
        for renameat2 in (files._renameat2, None):
            with self.subTest(renameat2=renameat2), \
                    mock.patch.object(files, "_renameat2", renameat2):
                with open(os.path.join(self.root, "new"), "w", encoding="utf-8") as out:
                    out.write("new\n")
                with self.assertRaises(FileExistsError):
                    files.place("new", source, target, "notes.txt")
                self.assertEqual(files.read(os.path.join(self.directory, "notes.txt")), "mine\n")
                files.place("new", source, target, "new.txt")
                self.assertFalse(os.path.exists(os.path.join(self.root, "new")))
                self.assertEqual(files.read(os.path.join(self.directory, "new.txt")), "new\n")
                os.remove(os.path.join(self.directory, "new.txt"))

    def test_a_run_that_ends_undrawn_leaves_the_directory_as_it_was(self):
        def ended():
            directory = files.prepare(self.directory)
            for record in self.run:
                files.write_stop(directory, record, 500)
            raise Refused("the program ended before main")

        self.assert_refused_and_unchanged(ended, "before main")
        # A directory made for it, with those made above it, goes again.
        files.prepare(os.path.join(self.root, "a", "b"))
        files.abandon()
        self.assertFalse(os.path.exists(os.path.join(self.root, "a")))

    def test_a_file_that_cannot_be_written_whole_is_named_and_nothing_of_the_run_is_left(self):
        # A write past the file size limit fails as one on a full disk does.
        largest = max(len(files.svg.values(record)) for record in self.run)
        limits = resource.getrlimit(resource.RLIMIT_FSIZE)
        self.addCleanup(signal.signal, signal.SIGXFSZ,
                        signal.signal(signal.SIGXFSZ, signal.SIG_IGN))

        def too_large():
            resource.setrlimit(resource.RLIMIT_FSIZE, (largest // 2, limits[1]))
            try:
                draw(self.directory, self.run)
            finally:
                resource.setrlimit(resource.RLIMIT_FSIZE, limits)

        said = self.assert_refused_and_unchanged(too_large, "cannot write ")
        self.assertRegex(said, r"^cannot write %s/\d+-[a-z0-9-]+\.svg: %s$"
                         % (re.escape(self.directory), os.strerror(errno.EFBIG)))

    def test_one_run_at_a_time(self):
        directory = files.prepare(self.directory)
        # Another run, and the pictures drawn again, while this one draws.
        for other in (lambda: files.Drawing(self.directory, make=False),
                      lambda: files.redraw(self.directory)):
            with self.assertRaises(Refused) as raised:
                other()
            self.assertEqual(str(raised.exception), "another run of the view is drawing into "
                             "%s: let it end first" % self.directory)
        for record in self.run:
            files.write_stop(directory, record, 500)
        files.write_page(directory, self.run, "heap.cpp", SOURCE, 500)
        self.assertNotIn(files.LOCK, os.listdir(self.directory))
        draw(self.directory, self.run)

    def test_the_lock_is_the_file_at_its_name(self):
        lock = os.path.join(self.directory, files.LOCK)
        # The run that held the lock ends, removing the lock file, just as
        # this one opens it: this one then locks a file no other run finds,
        # and must lock the one at the name instead.
        real_flock, ended = fcntl.flock, []

        def flock(fd, how):
            if not ended:
                ended.append(os.remove(lock))
            real_flock(fd, how)

        with mock.patch.object(fcntl, "flock", flock):
            files.prepare(self.directory)
        with self.assertRaises(Refused):
            files.Drawing(self.directory, make=False)
        files.abandon()
        # A link at its name is not the view's.
        os.symlink(self.secret, lock)
        self.assert_refused_and_unchanged(
            lambda: files.prepare(self.directory),
            "%s is named like the view's files but is not one it drew" % lock)

    def test_what_a_killed_run_left_goes_with_the_next_run_but_what_is_not_the_views(self):
        # A killed run's lock file, and its stages: one holding its own
        # files, one holding a file it could not put back.
        lock = os.path.join(self.directory, files.LOCK)
        open(lock, "w", encoding="utf-8").close()
        own, kept = (os.path.join(self.directory, files.STAGE + digits)
                     for digits in ("0123abcd", "4567abcd"))
        for stage in (own, kept):
            os.mkdir(stage, 0o700)
            for name in os.listdir(self.directory):
                if files.PICTURE.match(name) or name == files.PAGE:
                    shutil.copy(os.path.join(self.directory, name), os.path.join(stage, name))
            shutil.copy(os.path.join(self.directory, files.PAGE),
                        os.path.join(stage, "old-" + files.PAGE))
        shutil.copy(self.secret, os.path.join(kept, "old-" + files.PAGE))
        draw(self.directory, self.run)
        self.assertFalse(os.path.lexists(lock))
        self.assertFalse(os.path.lexists(own))
        self.assertEqual(files.read(os.path.join(kept, "old-" + files.PAGE)), "not the view's\n")

    def test_the_directory_must_be_one_the_view_can_draw_into(self):
        home = os.path.join(self.root, "home")
        os.mkdir(home)
        here = os.getcwd()
        os.chdir(self.root)
        self.addCleanup(os.chdir, here)
        with mock.patch.dict(os.environ, HOME=home):
            self.assertEqual(files.prepare("~/mvx"), os.path.join(home, "mvx"))
        files.abandon()
        self.assertFalse(os.path.lexists(os.path.join(self.root, "~")))
        cases = [(self.secret, "%s is a file, not a directory" % self.secret),
                 (os.path.join(self.secret, "mvx"),
                  "cannot make the directory %s/mvx: Not a directory" % self.secret)]
        for path, said in cases:
            with self.subTest(path=path):
                self.assert_refused_and_unchanged(lambda: files.prepare(path), said)

    def test_pictures_drawn_again_replace_only_themselves_and_keep_their_mode(self):
        # A picture that holds no record refuses the redraw: none is drawn
        # again.
        self.assert_refused_and_unchanged(lambda: files.redraw(self.directory),
                                          "drawing.svg holds no record this view can draw")
        # Every picture in the directory is drawn again, whatever its name.
        os.remove(os.path.join(self.directory, "drawing.svg"))
        first = os.path.join(self.directory, files.names(self.run[0], 500)[0])
        text = files.read(first)
        with open(first, "w", encoding="utf-8") as out:
            out.write(text.replace("<title", '<title x="1"'))
        os.chmod(first, 0o640)
        before = state(self.directory)
        files.redraw(self.directory)
        after = state(self.directory)
        name = os.path.basename(first)
        self.assertEqual(after.pop(name), (before.pop(name)[0], digest(text.encode())))
        self.assertEqual(after, before)
        # A link among them: nothing is drawn again, and the link is left.
        os.symlink(self.secret, os.path.join(self.directory, "linked.svg"))
        self.assert_refused_and_unchanged(lambda: files.redraw(self.directory),
                                          "linked.svg is a link")


if __name__ == "__main__":
    unittest.main()
