# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The files a run writes: two pictures a stop and the page, their names,
and the records they carry; and how they are written.

A run draws into a directory that may hold other people's files, and links
that anyone who can write there may plant at any moment. So the view writes
only its own files, and follows no link there:

- It holds a lock on a file of its own in the directory for the whole run,
  so that two runs never draw into one directory at once.
- It writes each new file into a staging directory of its own inside the
  directory, mode 0700, creating it there with O_CREAT|O_EXCL|O_NOFOLLOW, so
  that a link or a file already at that name is never opened.
- Only once the run has drawn everything does it move the new files into
  place, and the old run's own files out; a run that is refused or fails
  before then leaves the directory as it found it.
- It removes or replaces only what carries the view's mark: a picture its
  record, the page the marker page.MARKER (or, drawn before the page had
  one, the records of its run beside pictures that carry theirs)."""

import ctypes
import errno
import fcntl
import html
import json
import os
import re
import secrets
import stat

from . import RECORD_VERSION, Refused, page, svg

# A picture this view drew: 007-after-line-24.svg and 007-after-line-24-bytes.svg.
PICTURE = re.compile(r"^\d+-(before-line-\d+|after-line-\d+(-(start|test|step|body|pass))?|end|"
                     r"at-stop)(-bytes)?\.svg$")
# The pictures of a stop the view did not step to, at gdb's prompt.
MOMENT = ("000-at-stop.svg", "000-at-stop-bytes.svg")
PAGE = "index.html"
# The view's own names in a directory it draws into, which no picture has.
LOCK = ".memory-view.lock"
STAGE = ".memory-view-"
STAGE_NAME = re.compile(r"^\.memory-view-[0-9a-f]{8}$")
# The most of a file read to see whether it is one of the view's, far more
# than the view draws: the page of a loop's 500 stops is under a megabyte.
LARGEST = 64 << 20


def stem(record, stop_limit):
    """A stop's file name without its ending, numbered to sort in order."""
    width = max(2, len(str(stop_limit)))
    if record["where"] == "end":
        return "%0*d-end" % (width, record["stop"])
    part = (record.get("part") or {}).get("kind")
    return "%0*d-%s-line-%d%s" % (width, record["stop"], record["where"], record["line"],
                                  "-" + part if part else "")


def names(record, stop_limit):
    base = stem(record, stop_limit)
    return base + ".svg", base + "-bytes.svg"


# The directories being drawn into, by the path prepare() returned.
drawings = {}


def prepare(directory):
    """Readies the directory to draw a run into, before the program runs,
    and returns its path with ~ expanded: made if need be, writable, locked
    for this run, and holding nothing under the view's names but what this
    view drew. What it drew there before is replaced once the page is
    written."""
    directory = os.path.expanduser(directory)
    drawings[directory] = Drawing(directory, make=True)
    return directory


def write_stop(directory, record, stop_limit):
    values_name, bytes_name = names(record, stop_limit)
    text = svg.encoded(record)
    drawing = drawings[directory]
    for name in (values_name, bytes_name):
        # A stop drawn again, as the last is with what the program wrote at
        # its exit.
        if name in drawing.staged:
            drawing.unstage(name)
    values, in_bytes = svg.values(record, text), svg.bytes_view(record, text)
    drawing.stage(values_name, values)
    drawing.stage(bytes_name, in_bytes)
    return len(values) + len(in_bytes)


def write_page(directory, records, source_name, source_lines, stop_limit):
    """Writes the page, and then puts the run's files in place of the last
    run's."""
    pictures = [names(record, stop_limit) for record in records]
    drawing = drawings.pop(directory)
    try:
        drawing.stage(PAGE, page.page(records, pictures, source_name, source_lines))
        drawing.commit(removing=True)
    finally:
        drawing.close()


def write_moment(directory, record):
    """Draws one stop the view did not step to, the one where gdb's prompt
    is, in place of the last such pair, leaving a run's pictures there;
    returns the two names."""
    pictures = list(MOMENT)
    text = svg.encoded(record)
    drawing = drawings.pop(directory)
    try:
        drawing.stage(pictures[0], svg.values(record, text))
        drawing.stage(pictures[1], svg.bytes_view(record, text))
        drawing.commit(removing=False)
    finally:
        drawing.close()
    return pictures


def abandon():
    """Takes back what the runs not drawn to the end staged: the directories
    are left as they were."""
    while drawings:
        drawings.popitem()[1].close()


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def record_in(text):
    """The record a picture carries, and which view it is, or (None, None)."""
    match = re.search(r'<metadata id="record" data-view="(values|bytes)">(.*?)</metadata>', text,
                      re.S)
    if not match:
        return None, None
    try:
        return json.loads(html.unescape(match.group(2))), match.group(1)
    except ValueError:
        return None, None


def drawn(record, view):
    """The picture the record draws, or None if it is no record this view
    can draw."""
    if not isinstance(record, dict) or record.get("version") != RECORD_VERSION:
        return None
    try:
        return svg.values(record) if view == "values" else svg.bytes_view(record)
    except (KeyError, TypeError, ValueError, AttributeError, IndexError):
        return None


def pictures_at(path, any_name=False):
    """The pictures at path, a picture or a directory of the pictures of a
    run (or with any_name, of any pictures of the view's), and the page
    there, if any."""
    if os.path.isdir(path):
        found = sorted(name for name in os.listdir(path)
                       if PICTURE.match(name) or any_name and name.endswith(".svg"))
        pictures = [os.path.join(path, name) for name in found]
        page_path = os.path.join(path, PAGE)
        return pictures, page_path if os.path.exists(page_path) else None
    if os.path.exists(path):
        return [path], None
    raise Refused("no picture or directory of pictures at %s" % path)


def redraw(path):
    """Draws each picture at path, and the page, again from the records
    they hold; says how many. Each is replaced as a run replaces its files,
    all together once all are drawn."""
    if not os.path.exists(path):
        raise Refused("no picture or directory of pictures at %s" % path)
    directory = path if os.path.isdir(path) else os.path.dirname(path) or "."
    drawing = Drawing(directory, make=False)
    try:
        pictures, page_path = pictures_at(path, any_name=True)
        for picture in pictures:
            if os.path.islink(picture):
                raise Refused("%s is a link: the view draws again only its own files, not "
                              "what a link leads to" % picture)
            text, mode = drawing.own_text(os.path.basename(picture))
            record, view = record_in(text) if text is not None else (None, None)
            redrawn = drawn(record, view) if record is not None else None
            if redrawn is None:
                raise Refused("%s holds no record this view can draw" % picture)
            drawing.stage(os.path.basename(picture), redrawn, mode)
        said = "%d picture%s" % (len(pictures), "" if len(pictures) == 1 else "s")
        if page_path is not None:
            text, mode = drawing.own_text(PAGE)
            data = page.data_in(text) if text is not None else None
            if data is None:
                raise Refused("%s holds no records this view can draw" % page_path)
            drawing.stage(PAGE, page.page(*data), mode)
            said += " and the page"
        drawing.commit(removing=False)
    finally:
        drawing.close()
    return "%s drawn again from the records in them" % said


def owned(name, text, pictures_owned):
    """Whether the text, found at name, is a file this view drew;
    pictures_owned, whether pictures it drew are beside it."""
    if text is None:
        return False
    if name == PAGE:
        return page.MARKER in text or pictures_owned and page.DATA.search(text) is not None
    return record_in(text)[0] is not None


# How a refusal ends when the run moved nothing it could not put back.
LEFT_AS_IT_WAS = "and left the directory as it was"


def not_ours(path, during=False):
    if during:
        return Refused("%s was put there while the view ran, named like its files but not one it "
                       "drew: the view replaces or removes only its own, %s"
                       % (path, LEFT_AS_IT_WAS))
    return Refused("%s is named like the view's files but is not one it drew, and the view "
                   "replaces or removes only its own: move it, or draw into another directory"
                   % path)


# renameat2, which glibc has had since 2.28; without it, a hard link.
try:
    _renameat2 = ctypes.CDLL(None, use_errno=True).renameat2
    _renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                           ctypes.c_uint]
except (AttributeError, OSError):
    _renameat2 = None
RENAME_NOREPLACE = 1


def place(name, from_fd, to_fd, to_name=None):
    """Moves the file name from one directory to the other, under the same
    name or to_name, replacing nothing: FileExistsError if the name is
    taken there."""
    to_name = name if to_name is None else to_name
    if _renameat2 is not None:
        if _renameat2(from_fd, os.fsencode(name), to_fd, os.fsencode(to_name),
                      RENAME_NOREPLACE) == 0:
            return
        number = ctypes.get_errno()
        if number not in (errno.EINVAL, errno.ENOSYS, errno.ENOTSUP):
            raise OSError(number, os.strerror(number), to_name)
    # A file system that takes no flags for rename, NFS among them: a hard
    # link to a name that is taken fails just the same.
    os.link(name, to_name, src_dir_fd=from_fd, dst_dir_fd=to_fd, follow_symlinks=False)
    os.unlink(name, dir_fd=from_fd)


class Drawing:
    """A directory being drawn into: locked, with the new files in a staging
    directory inside it until they are put in place."""

    def __init__(self, directory, make):
        self.directory = directory
        self.fd = self.lock_fd = self.stage_fd = None
        self.stage_name = None
        self.staged = {}      # staged file name: (st_dev, st_ino)
        self.kept = False     # whether the stage holds a file that could not be put back
        self.made = []        # the directories made for this run, outermost first
        try:
            if make:
                self.make()
            try:
                self.fd = os.open(directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
            except NotADirectoryError:
                raise Refused(("%s is a file, not a directory" if os.path.isfile(directory) else
                               "%s is not a directory") % directory) from None
            except OSError as error:
                raise Refused("cannot open the directory %s: %s"
                              % (directory, error.strerror)) from None
            self.lock()
            self.sweep()
            self.make_stage()
            if make:
                self.check()
        except BaseException:
            self.close()
            raise

    def path(self, name):
        return os.path.join(self.directory, name)

    def make(self):
        """Makes the directory and those above it that are missing,
        noting which, so that a run that fails can take them away again."""
        missing, at = [], os.path.abspath(self.directory)
        while not os.path.lexists(at):
            missing.insert(0, at)
            at = os.path.dirname(at)
        for each in missing:
            try:
                os.mkdir(each)
            except FileExistsError:
                continue
            except OSError as error:
                raise Refused("cannot make the directory %s: %s"
                              % (self.directory, error.strerror)) from None
            self.made.append(each)

    def lock(self):
        """Takes the lock of the directory, or refuses: another run holds it.

        A run removes the lock file as it ends, while it holds the lock, so
        a run that opened the file just before that may then lock a file no
        longer in the directory: the lock counts only if the name is still
        the file locked, and otherwise is taken again."""
        for _ in range(100):
            try:
                fd = os.open(LOCK, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_NONBLOCK |
                             os.O_CLOEXEC, 0o666, dir_fd=self.fd)
            except OSError as error:
                if error.errno in (errno.ELOOP, errno.EISDIR):
                    raise not_ours(self.path(LOCK)) from None
                raise Refused("cannot write in %s: %s"
                              % (self.directory, error.strerror)) from None
            held = os.fstat(fd)
            if not stat.S_ISREG(held.st_mode):
                os.close(fd)
                raise not_ours(self.path(LOCK))
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                os.close(fd)
                raise Refused("another run of the view is drawing into %s: let it end first"
                              % self.directory) from None
            try:
                now = os.stat(LOCK, dir_fd=self.fd, follow_symlinks=False)
            except FileNotFoundError:
                now = None
            if now is not None and (now.st_dev, now.st_ino) == (held.st_dev, held.st_ino):
                self.lock_fd, self.lock_id = fd, (held.st_dev, held.st_ino)
                return
            os.close(fd)
        raise Refused("cannot lock %s: its lock file keeps changing" % self.path(LOCK))

    def sweep(self):
        """Removes the stages that runs killed before they could remove
        them left: while this run holds the lock, no other has one. A stage
        that holds a file the view did not draw, one a run could not put
        back, is left as that run said."""
        for name in os.listdir(self.fd):
            if not STAGE_NAME.match(name):
                continue
            try:
                stage = os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC,
                                dir_fd=self.fd)
            except OSError:
                continue
            try:
                inside = os.listdir(stage)
                if all(owned(entry[len("old-"):] if entry.startswith("old-") else entry,
                             self.own_text(entry, stage)[0], True) for entry in inside):
                    for entry in inside:
                        os.unlink(entry, dir_fd=stage)
                    os.rmdir(name, dir_fd=self.fd)
            except OSError:
                pass
            finally:
                os.close(stage)

    def make_stage(self):
        while True:
            name = STAGE + secrets.token_hex(4)
            try:
                os.mkdir(name, 0o700, dir_fd=self.fd)
                break
            except FileExistsError:
                continue
            except OSError as error:
                raise Refused("cannot write in %s: %s"
                              % (self.directory, error.strerror)) from None
        self.stage_name = name
        try:
            self.stage_fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW |
                                    os.O_CLOEXEC, dir_fd=self.fd)
        except OSError:
            self.stage_fd = None
        if self.stage_fd is None or os.fstat(self.stage_fd).st_uid != os.geteuid():
            # Something else took the name in the moment between making it
            # and opening it.
            raise not_ours(self.path(name))

    def own_text(self, name, fd=None):
        """The text of the file name, in the directory or the one fd names,
        and its mode; (None, None) if it is a link, not a file, or not text."""
        try:
            source = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                             dir_fd=self.fd if fd is None else fd)
        except OSError:
            return None, None
        try:
            status = os.fstat(source)
            if not stat.S_ISREG(status.st_mode) or status.st_size > LARGEST:
                return None, None
            chunks = []
            while True:
                chunk = os.read(source, 1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
        except OSError:
            return None, None
        finally:
            os.close(source)
        try:
            return b"".join(chunks).decode("utf-8"), stat.S_IMODE(status.st_mode)
        except UnicodeDecodeError:
            return None, None

    def ours(self):
        """The names of the view's own files in the directory, the page
        last."""
        return sorted((name for name in os.listdir(self.fd) if PICTURE.match(name) or
                       name == PAGE), key=lambda name: (name == PAGE, name))

    def check(self):
        """Refuses, before the program runs, if a file under one of the
        view's names is not one the view drew."""
        pictures_owned = False
        for name in self.ours():
            text, _ = self.own_text(name)
            if not owned(name, text, pictures_owned):
                raise not_ours(self.path(name))
            pictures_owned = pictures_owned or name != PAGE

    def stage(self, name, text, mode=None):
        """Writes a file into the stage; a file that cannot be written whole
        is removed, and the run refused, naming it."""
        data = text.encode("utf-8")
        try:
            out = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW |
                          os.O_CLOEXEC, 0o666, dir_fd=self.stage_fd)
        except OSError as error:
            raise Refused("cannot write %s: %s" % (self.path(name), error.strerror)) from None
        status = os.fstat(out)
        self.staged[name] = (status.st_dev, status.st_ino)
        try:
            try:
                if mode is not None:
                    os.fchmod(out, mode)
                view = memoryview(data)
                while view:
                    view = view[os.write(out, view):]
            finally:
                # Some file systems, NFS among them, report a failure to
                # store the data only when the file is closed.
                os.close(out)
        except OSError as error:
            self.unstage(name)
            raise Refused("cannot write %s: %s" % (self.path(name), error.strerror)) from None

    def unstage(self, name):
        try:
            os.unlink(name, dir_fd=self.stage_fd)
        except FileNotFoundError:
            pass
        del self.staged[name]

    def take(self, name, aside):
        """Moves whatever is at name in the directory, a link as much as a
        file, to aside in the stage; False if nothing was there. A rename
        moves the link itself, and follows none."""
        try:
            os.rename(name, aside, src_dir_fd=self.fd, dst_dir_fd=self.stage_fd)
        except FileNotFoundError:
            return False
        return True

    def commit(self, removing):
        """Puts every staged file in place, and with removing, takes away the
        other files of the view's in the directory; or, if that cannot be
        done, puts everything back as it was and refuses.

        Checking a name and then renaming onto it would leave a moment in
        which another file, or a link, could be put there and be replaced
        unseen. So nothing is renamed onto a name: what is at each name is
        first moved aside into the stage, where no one else can reach it,
        and checked there, as what it is from then on; and each staged file
        is then moved to its name only if the name is still free
        (renameat2's RENAME_NOREPLACE, or a hard link), so that anything put
        there in between is left alone, and the run refused."""
        names = set(self.staged)
        if removing:
            names.update(self.ours())
        aside, placed = [], []
        try:
            pictures_owned = False
            for name in sorted(names, key=lambda name: (name == PAGE, name)):
                try:
                    if not self.take(name, "old-" + name):
                        continue
                except OSError as error:
                    raise Refused("cannot replace %s: %s"
                                  % (self.path(name), error.strerror)) from None
                aside.append(name)
                text, _ = self.own_text("old-" + name, self.stage_fd)
                if not owned(name, text, pictures_owned):
                    raise not_ours(self.path(name), during=True)
                pictures_owned = pictures_owned or name != PAGE
            for name in sorted(self.staged, key=lambda name: (name == PAGE, name)):
                try:
                    place(name, self.stage_fd, self.fd)
                except FileExistsError:
                    raise not_ours(self.path(name), during=True) from None
                except OSError as error:
                    raise Refused("cannot put %s in place: %s"
                                  % (self.path(name), error.strerror)) from None
                placed.append(name)
        except BaseException as error:
            self.undo(aside, placed)
            if self.kept and isinstance(error, Refused):
                kept = ("put back all it had moved but what is in %s, whose names are taken now"
                        % self.path(self.stage_name))
                said = str(error)
                if said.endswith(LEFT_AS_IT_WAS):
                    said = said[:-len(LEFT_AS_IT_WAS)] + "and " + kept
                else:
                    said += "; the view " + kept
                raise Refused(said) from None
            raise
        for name in placed:
            del self.staged[name]
        for name in aside:
            os.unlink("old-" + name, dir_fd=self.stage_fd)
        # Made for a run that drew everything: they stay.
        self.made = []

    def undo(self, aside, placed):
        """Takes the files just put in place back into the stage, and puts
        what was taken aside back at its name; what cannot go back, as a
        file was put at its name meanwhile, stays in the stage, which is then
        kept."""
        for name in reversed(placed):
            try:
                if not self.take(name, name):
                    continue
                status = os.stat(name, dir_fd=self.stage_fd, follow_symlinks=False)
            except OSError:
                self.kept = True
                continue
            if (status.st_dev, status.st_ino) != self.staged[name]:
                # Not the file this run put there, but one put in its place
                # since: it goes back, and is never removed with the stage.
                del self.staged[name]
                self.restore(name, name)
        for name in reversed(aside):
            self.restore("old-" + name, name)

    def restore(self, staged, name):
        """Moves staged from the stage back to name in the directory, if
        the name is still free; otherwise keeps it, and the stage."""
        try:
            place(staged, self.stage_fd, self.fd, name)
        except OSError:
            self.kept = True

    def close(self):
        """Removes the stage and the lock file, and the directories made for
        a run that drew nothing, and lets the lock go."""
        try:
            if self.stage_fd is not None:
                for name in list(self.staged):
                    self.unstage(name)
                if self.lock_fd is not None:
                    self.remove_lock()
        except OSError:
            self.kept = True
        if self.stage_fd is not None:
            os.close(self.stage_fd)
            self.stage_fd = None
            if not self.kept:
                try:
                    os.rmdir(self.stage_name, dir_fd=self.fd)
                except OSError:
                    pass
        if self.lock_fd is not None:
            os.close(self.lock_fd)
            self.lock_fd = None
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        for each in reversed(self.made):
            try:
                os.rmdir(each)
            except OSError:
                break
        self.made = []

    def remove_lock(self):
        """Removes the lock file as any file of the view's is removed: moved
        aside, and removed only if it is the one this run locked."""
        if self.take(LOCK, "lock"):
            status = os.stat("lock", dir_fd=self.stage_fd, follow_symlinks=False)
            if (status.st_dev, status.st_ino) == self.lock_id:
                os.unlink("lock", dir_fd=self.stage_fd)
            else:
                self.restore("lock", LOCK)
