# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Reading objects at a stop: each as its bytes and as its parts, the
leaves a learner names (i, a[1], pt.y), each with its offset, size, type and
value as gdb shows it; and the heap blocks and string literals its pointers
lead to. The library types a learner meets first each have a reader of
their own, in LIBRARY_READERS, as libstdc++'s printers register theirs."""

import re
import struct

import gdb

from .model import digest, float_text
from . import text as texts
from .names import char_text, hexes, literal_text, short_name

# An array of more elements than this is shown by its first HEAD and last
# TAIL elements, and those a pointer points at with their neighbours, with
# the gaps between them said.
SHOWN_ELEMENTS = 12
HEAD = 8
TAIL = 2
# A library object's value shows at most this many of its elements.
LIBRARY_ELEMENTS = 8
# The most bytes of a string literal read, and the most read back from a
# pointer into one to find where it starts.
LITERAL_BYTES = 64
# Objects larger than this are not read at all: their size is said.
LARGEST_OBJECT = 64 << 20
# Bytes of a string a record keeps.
STRING_BYTES = 200

COMPLEMENT = bytes(range(255, -1, -1))


def flipped(data):
    """Each byte's complement."""
    return bytes(data).translate(COMPLEMENT)


def is_library(kind):
    name = kind.name or kind.tag or ""
    return name.startswith(("std::", "__gnu_cxx::", "__cxxabiv1::"))


class Reader:
    """Reads objects of one stop of one run: their parts, and the heap
    blocks and string literals they lead to."""

    def __init__(self, program, run):
        self.program = program
        self.run = run
        self.inferior = gdb.selected_inferior()
        self.owned = {}           # address -> a block a library object owns
        self.pointees = {}        # address -> the gdb.Type a pointer to it points at
        self.wanted = set()       # addresses pointers hold, to show the elements there

    def memory(self, address, size):
        return bytes(self.inferior.read_memory(address, size))

    def object(self, value, name, **extra):
        """An object: its bytes, as chunks of the parts shown, and its
        parts. Returns a dict with the fields model.py reads."""
        kind = value.type
        item = {"name": name, "type": str(kind)}
        item.update(extra)
        try:
            address = int(value.address)
            size = kind.sizeof
        except (gdb.error, TypeError, ValueError) as error:
            item["unreadable"] = "gdb cannot place it in memory (%s)" % error
            return item
        if not address:
            item["unreadable"] = "it has no place in memory yet"
            return item
        item["address"] = address
        item["size"] = size
        if size <= 0 or size > LARGEST_OBJECT:
            item["unreadable"] = "its size, %d bytes, is more than the view reads" % size
            return item
        try:
            data = self.memory(address, size)
        except gdb.MemoryError:
            item["unreadable"] = "its memory cannot be read"
            return item
        parts = []
        self.layout(value, kind, name, 0, parts, data, address)
        item["parts"] = parts
        item["chunks"] = chunks_of(parts, data)
        item["value_of"] = value
        return item

    def again(self, item):
        """An object read before, read again now that every pointer of the
        stop is known: an array with a gap shows the elements they hold the
        addresses of."""
        value = item.get("value_of")
        if value is None or not any(part["kind"] == "gap" for part in item.get("parts", [])):
            return item
        start = item["address"]
        if not any(start <= address < start + item["size"] for address in self.wanted):
            return item
        extra = {key: item[key] for key in item if key not in ("parts", "chunks", "address",
                                                                "size", "value_of", "type",
                                                                "name")}
        return self.object(value, item["name"], **extra)

    def layout(self, value, kind, path, offset, parts, data, base):
        kind_ = kind.strip_typedefs()
        code = kind_.code
        size = kind_.sizeof
        part = {"path": path, "offset": offset, "size": size, "type": str(kind)}
        if code == gdb.TYPE_CODE_ARRAY:
            self.array(value, kind_, path, offset, parts, data, base)
            return
        if code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION) and is_library(kind_):
            reader = library_reader(kind_)
            if reader is not None and reader.elements:
                reader.read(self, value, kind_, part, parts, data, base)
                return
            self.library(value, kind_, part)
            parts.append(part)
            return
        if code == gdb.TYPE_CODE_STRUCT and not any(field.bitsize for field in kind_.fields()):
            for field in kind_.fields():
                if not hasattr(field, "bitpos"):
                    continue        # a static member
                if field.artificial:
                    parts.append({"path": "%s.%s" % (path, field.name), "offset":
                                  offset + field.bitpos // 8, "size": field.type.sizeof,
                                  "type": str(field.type), "kind": "internal",
                                  "value": "the class's own pointer to its virtual functions"})
                    continue
                name = field.name if not field.is_base_class else "(%s)" % field.type
                self.layout(value[field], field.type, "%s.%s" % (path, name),
                            offset + field.bitpos // 8, parts, data, base)
            return
        if code == gdb.TYPE_CODE_PTR:
            self.pointer(value, kind_, part, base + offset)
        elif code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
            part.update(kind="reference", value="0x%x" % int.from_bytes(
                data[offset:offset + size], "little"))
        elif code == gdb.TYPE_CODE_FLT:
            part.update(kind="float")
        elif code == gdb.TYPE_CODE_BOOL:
            part.update(kind="bool", value="true" if data[offset] else "false")
        elif code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR) and size == 1 and \
                kind_.name in ("char", "signed char", "unsigned char", "char8_t"):
            part.update(kind="char", value=char_text(data[offset]))
        elif code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR):
            signed = not kind_.is_scalar or not (kind_.name or "").startswith("unsigned")
            part.update(kind="int", value=str(int.from_bytes(data[offset:offset + size],
                                                            "little", signed=signed)))
        else:
            try:
                text = value.format_string(styling=False, max_elements=LIBRARY_ELEMENTS)
            except gdb.error as error:
                text = "<%s>" % error
            part.update(kind="other", value=re.sub(r"\s+", " ", text))
        parts.append(part)

    def array(self, value, kind, path, offset, parts, data, base, elements=None):
        """An array's elements: all of them, or for a long one the first and
        last few and those a pointer holds the address of, each with its
        neighbours, and a gap part for each run left out between."""
        element = kind.target()
        low, high = kind.range()
        count = high - low + 1
        step = element.strip_typedefs().sizeof
        if count <= 0 or step <= 0:
            parts.append({"path": path, "offset": offset, "size": kind.sizeof,
                          "type": str(kind), "kind": "scalar", "value": "{}"})
            return
        if count <= SHOWN_ELEMENTS:
            shown = list(range(count))
        else:
            shown = set(range(HEAD)) | set(range(count - TAIL, count))
            start = base + offset
            for address in self.wanted:
                if start <= address <= start + count * step:
                    index = (address - start) // step
                    shown |= set(k for k in (index - 1, index, index + 1) if 0 <= k < count)
            shown = sorted(shown)
        previous = -1
        for index in shown + [count]:
            if index > previous + 1:
                first, last = previous + 1, index - 1
                begin, end = first * step, (last + 1) * step
                gap = data[offset + begin:offset + end]
                parts.append({"path": "%s[%d..%d]" % (path, first, last),
                              "offset": offset + begin, "size": end - begin,
                              "type": str(element), "kind": "gap", "count": last - first + 1,
                              "digest": digest(gap),
                              # What the other run's digest is where none of
                              # these bytes is set yet.
                              "flipped_digest": digest(flipped(gap))})
            if index < count:
                item = value[low + index] if elements is None else elements(index)
                self.layout(item, element, "%s[%d]" % (path, index), offset + index * step,
                            parts, data, base)
            previous = index

    def pointer(self, value, kind, part, address_of_part):
        address = int(value)
        part.update(kind="pointer", value="0x%x" % address)
        target = kind.target()
        target_code = target.strip_typedefs().code
        if target_code == gdb.TYPE_CODE_FUNC:
            part["pointee"] = str(target)
            part["pointee_size"] = 0
        elif target_code == gdb.TYPE_CODE_VOID:
            part["pointee"] = "void"
            part["pointee_size"] = 0
        else:
            part["pointee"] = str(target)
            try:
                part["pointee_size"] = target.strip_typedefs().sizeof
            except gdb.error:
                part["pointee_size"] = 0
            if address and part["pointee_size"]:
                self.pointees.setdefault(address, target)
        if address:
            self.wanted.add(address)
        origin = self.run.origin_of(address_of_part, address)
        if origin is not None:
            part["origin"] = list(origin)
        if address and self.program.section_of(address) == ".text":
            part["code"] = self.code_name(address)
        if address and target.strip_typedefs().sizeof == 1 and \
                self.program.section_of(address) == ".rodata":
            self.run.literals.setdefault(self.literal_start(address), None)

    def literal_start(self, address):
        """Where the string literal a pointer into it starts: the byte after
        the NUL before it, within LITERAL_BYTES."""
        start = max(address - LITERAL_BYTES, 0)
        for section_start, _, name in self.program.sections:
            if name == ".rodata" and section_start <= address:
                start = max(start, section_start)
        try:
            before = self.memory(start, address - start)
        except gdb.MemoryError:
            return address
        end = before.rfind(b"\0")
        return start + end + 1 if end >= 0 else start

    def code_name(self, address):
        block = gdb.block_for_pc(address)
        while block is not None and block.function is None:
            block = block.superblock
        if block is not None:
            return short_name(block.function.name)
        text = gdb.execute("info symbol 0x%x" % address, to_string=True)
        return text.split(" in section")[0].strip() if " in section" in text else "0x%x" % address

    def library(self, value, kind, part):
        """A library object: its value as the library's pretty-printer has
        it, and the block it owns, for the types a learner meets first."""
        part["kind"] = "library"
        part["value"] = library_text(value) if self.run.reads_values else ""
        reader = library_reader(kind)
        if reader is None:
            return
        try:
            reader.read(self, value, kind, part)
        except (gdb.error, KeyError, RuntimeError, TypeError, ValueError):
            pass

    def owned_block(self, address, size, element, count, owner):
        """A block a library object owns, found from the object: the id the
        record gives it. The block must lie in memory that can be read, and
        be no larger than the view reads; a pointer in an object whose
        constructor has not run yet is whatever the bytes make."""
        if size <= 0 or size > LARGEST_OBJECT:
            return None
        try:
            self.memory(address, size)
        except gdb.MemoryError:
            return None
        block = self.run.heap.live_at(address)
        key = "heap:%d" % block.number if block is not None else "heap:%s" % owner
        self.owned[address] = {"id": key, "address": address, "size": size, "element": element,
                               "count": count, "owner": owner, "block": block}
        return key


# The library types, one reader each.

class VectorReader:
    """std::vector: the block from its start to the end of its storage,
    its elements up to its finish, the rest room for more."""
    prefix = "std::vector<"
    elements = False

    def read(self, reader, value, kind, part):
        impl = value["_M_impl"]
        start, finish, end = (impl[field] for field in
                              ("_M_start", "_M_finish", "_M_end_of_storage"))
        element = start.type.strip_typedefs().target()
        step = element.strip_typedefs().sizeof
        if int(start) and step and int(start) <= int(finish) <= int(end):
            part["owns"] = reader.owned_block(int(start), int(end) - int(start), element,
                                              (int(finish) - int(start)) // step, part["path"])


class StringReader:
    """std::string of libstdc++, read from its bytes as the library lays it
    out: the address of its characters, their count, then either the
    characters themselves, a short string's, or the capacity of the block
    that holds them. clang++'s debugging information leaves the members out,
    where the library builds the type itself."""
    prefix = "std::__cxx11::basic_string<char,"
    elements = False

    def read(self, reader, value, kind, part):
        if kind.sizeof != 32:
            return
        start = int(value.address)
        data = reader.memory(start, 32)
        pointer, length = (int.from_bytes(data[at:at + 8], "little") for at in (0, 8))
        inside = pointer == start + 16
        capacity = 15 if inside else int.from_bytes(data[16:24], "little")
        if not 0 <= length <= capacity or length > LARGEST_OBJECT:
            return
        try:
            text = reader.memory(pointer, min(length, STRING_BYTES)) if length else b""
        except gdb.MemoryError:
            return
        if reader.run.reads_values:
            part["value"] = texts.quoted(text) + ("…" if length > STRING_BYTES else "")
        # The bytes past the characters and their NUL hold no value of the
        # string's: room it keeps for a longer one.
        part["used"] = length + 1 if inside else 0
        if not inside:
            part["owns"] = reader.owned_block(pointer, capacity + 1, gdb.lookup_type("char"),
                                              length + 1, part["path"])


class UniquePointerReader:
    """std::unique_ptr with the default deleter, which takes no room: the
    object is the pointer it owns."""
    prefix = "std::unique_ptr<"
    elements = False

    def read(self, reader, value, kind, part):
        if kind.sizeof != 8:
            return
        address = int.from_bytes(reader.memory(int(value.address), 8), "little")
        element = kind.template_argument(0)
        if address:
            part["owns"] = reader.owned_block(address, element.strip_typedefs().sizeof,
                                              element, 1, part["path"])


class ArrayReader:
    """std::array: its elements, as a built-in array's, named arr[k]."""
    prefix = "std::array<"
    elements = True

    def read(self, reader, value, kind, part, parts, data, base):
        inner = value["_M_elems"]
        inner_kind = inner.type.strip_typedefs()
        if inner_kind.code != gdb.TYPE_CODE_ARRAY:
            reader.library(value, kind, part)
            parts.append(part)
            return
        reader.array(inner, inner_kind, part["path"], part["offset"], parts, data, base)


LIBRARY_READERS = [VectorReader(), StringReader(), UniquePointerReader(), ArrayReader()]


def library_reader(kind):
    name = kind.name or ""
    for reader in LIBRARY_READERS:
        if name.startswith(reader.prefix):
            return reader
    return None


def library_text(value):
    """A library object as its pretty-printer shows it, on one line."""
    printer = gdb.default_visualizer(value)
    if printer is None:
        return "(%s bytes of %s)" % (value.type.sizeof, value.type)
    try:
        text = printer.to_string() if hasattr(printer, "to_string") else None
        if type(text).__name__ == "LazyString":
            text = text.value()
        if isinstance(text, gdb.Value):
            text = text.format_string(styling=False)
        text = "" if text is None else str(text)
        if hasattr(printer, "children"):
            hint = printer.display_hint() if hasattr(printer, "display_hint") else None
            items = []
            for count, (label, child) in enumerate(printer.children()):
                if count == LIBRARY_ELEMENTS:
                    items.append("…")
                    break
                shown = child.format_string(styling=False) if isinstance(child, gdb.Value) \
                    else str(child)
                items.append(shown if hint == "array" or label.startswith("[") else
                             "%s = %s" % (label, shown))
            if items:
                text += " {%s}" % ", ".join(items)
        if hint_is_string(printer):
            text = text.strip()
        return re.sub(r"\s+", " ", text).strip()
    except Exception as error:  # the printer is the library's code, not ours
        return "<%s>" % error


def hint_is_string(printer):
    return hasattr(printer, "display_hint") and printer.display_hint() == "string"


def chunks_of(parts, data):
    """The bytes of an object a record keeps: all of them for a small one;
    for a larger one, those of its parts but the gaps."""
    if len(data) <= 256 or not any(part["kind"] == "gap" for part in parts):
        return [[0, hexes(data)]]
    chunks = []
    at = 0
    for part in sorted(parts, key=lambda part: part["offset"]):
        if part["kind"] == "gap":
            if part["offset"] > at:
                chunks.append([at, hexes(data[at:part["offset"]])])
            at = part["offset"] + part["size"]
    if at < len(data):
        chunks.append([at, hexes(data[at:])])
    return chunks


def value_text(value):
    """A value, as the record shows a leaf of its type."""
    kind = value.type.strip_typedefs()
    if kind.code == gdb.TYPE_CODE_PTR:
        return "0x%x" % int(value)
    if kind.code == gdb.TYPE_CODE_FLT and kind.sizeof in (4, 8):
        return float_text(struct.pack("<f" if kind.sizeof == 4 else "<d", float(value)),
                          kind.sizeof)
    if kind.code == gdb.TYPE_CODE_BOOL:
        return "true" if int(value) else "false"
    text = value.format_string(styling=False, max_elements=LIBRARY_ELEMENTS)
    return re.sub(r"\s+", " ", text)


def literal(reader, address):
    """A string literal at address, as an object of the record's."""
    data = reader.memory(address, LITERAL_BYTES)
    end = data.find(b"\0")
    data = data[:end + 1] if end >= 0 else data
    parts = [{"path": "[%d]" % k, "offset": k, "size": 1, "type": "const char",
              "kind": "char", "value": char_text(byte)} for k, byte in enumerate(data)]
    return {"id": "literal:0x%x" % address, "name": literal_text(data),
            "type": "const char[%d]" % len(data), "address": address,
            "size": len(data), "parts": parts, "chunks": [[0, hexes(data)]]}
