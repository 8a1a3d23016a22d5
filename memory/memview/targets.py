# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""What a pointer points at, and how an object and its parts are named as a
reader of the source names them: the one place that decides both. Pure
Python."""

import re

from .states import STATE_FREED, STATE_GONE


def identifiers(text):
    return set(re.findall(r"[A-Za-z_]\w*", text or ""))


SHORTER_TYPES = [
    (re.compile(r"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"),
     "std::string"),
    (re.compile(r", std::allocator<[^<>]*(<[^<>]*>)?[^<>]*> >"), ">"),
    (re.compile(r", std::default_delete<[^<>]*(<[^<>]*>)?[^<>]*> >"), ">"),
    (re.compile(r"std::__cxx11::"), "std::"),
]


def shown_type(kind):
    """A type as a learner writes it: std::vector<int>, not with its
    default allocator spelt out."""
    for pattern, replacement in SHORTER_TYPES:
        kind = pattern.sub(replacement, kind)
    return kind


def declaration(obj):
    """How the source declares an object: int *ptr1, int a[3], int (*f)(int)."""
    kind, name = shown_type(obj["type"]), obj["name"]
    if obj["id"].startswith("heap:"):
        return "%s, %s" % (kind, heap_origin(obj))
    if obj["id"].startswith("literal:"):
        return "%s %s" % (kind, name)
    if obj.get("function") and obj["id"].startswith("static:"):
        return declaration({"type": obj["type"], "name": name, "id": ""}) + \
            ", static in " + obj["function"]
    if "(*)" in kind:
        return kind.replace("(*)", "(*%s)" % name, 1)
    if "[" in kind:
        at = kind.index("[")
        return kind[:at].rstrip() + " " + name + kind[at:]
    if kind.endswith("*") or kind.endswith("&"):
        return kind + name
    return kind + " " + name


# What a pointer points at: the one place that decides it.

def target_of(address, pointee_size, objects, here, code=None, hint=None):
    """What a pointer holding address points at, among objects (the
    record's, each with its region's frame key or kind in "region"), named
    as a reader of the frame `here` writes it. pointee_size is the size of
    what the pointer's type points at, 0 for void or a function; hint, the
    names in the statement that last gave the pointer its value, which
    decides between an object and one past the end of an array just before
    it at the same address.

    {"kind": "null"}; {"kind": "function", "name"}; {"kind": "unknown"};
    or {"kind": "object", "object": id, "path", "name", "expression"} with,
    where they apply, "offset" (bytes into the part), "end" (one past the
    end of an array: it points at no element) and "dangling" (the object
    is gone or freed)."""
    if address == 0:
        return {"kind": "null", "name": "null", "expression": "nullptr"}
    if code:
        return {"kind": "function", "name": code, "expression": "&" + code}
    # A live object first, where a freed block or a gone variable held the
    # address before it.
    live_first = sorted(objects, key=lambda item: item.get("state") in (STATE_FREED, STATE_GONE))
    containing = next((item for item in live_first if item.get("start") is not None and
                       item["start"] <= address < item["start"] + item["size"]), None)
    ending = next((item for item in objects if item.get("start") is not None and
                   item["start"] + item["size"] == address and is_array(item)), None)
    if ending is not None and (containing is None or (
            hint and base_name(ending) in hint and base_name(containing) not in hint)):
        count = element_count(ending)
        whole = whole_name(ending, here)
        target = {"kind": "object", "object": ending["id"], "path": "", "end": True,
                  "name": "one past the end of " + whole,
                  "expression": "%s + %d" % (whole, count)}
        return dangling(target, ending)
    if containing is None:
        return {"kind": "unknown", "name": "no object this view knows",
                "expression": "0x%x" % address}
    return dangling(place_in(containing, address - containing["start"], pointee_size, here),
                    containing)


def place_in(item, offset, size, here):
    """The part of an object a pointer to `size` bytes at `offset` points
    at: the whole object, a member or element however deep, or a byte
    within one."""
    whole = whole_name(item, here)
    target = {"kind": "object", "object": item["id"]}
    if offset == 0 and (size in (0, item["size"]) or item.get("literal")):
        target.update(path="", name=whole, expression=address_of(whole, item))
        return target
    leaves = [part for part in item.get("parts", []) if part["kind"] not in ("gap", "spare")]
    inside = [part for part in leaves if offset <= part["offset"] and
              part["offset"] + part["size"] <= offset + max(size, 1)]
    if size and inside and inside[0]["offset"] == offset and \
            sum(part["size"] for part in inside) <= size:
        path = common_path([relative(item, part["path"]) for part in inside])
        if path or size == item["size"]:
            name = part_name(item, path, here)
            target.update(path=path, name=name, expression=address_of(name, item))
            return target
    leaf = next((part for part in leaves if part["offset"] <= offset <
                 part["offset"] + part["size"]), None)
    if leaf is None:
        target.update(path="", offset=offset, name="byte %d of %s" % (offset, whole),
                      expression="(char *)%s + %d" % (address_of(whole, item), offset))
        return target
    path = relative(item, leaf["path"])
    name = part_name(item, path, here) if path else whole
    extra = offset - leaf["offset"]
    target["path"] = path
    if extra or (size and size < leaf["size"]):
        target.update(offset=extra, name="byte %d of %s" % (extra, name),
                      expression="(char *)%s + %d" % (address_of(name, item), extra)
                      if extra else "(char *)%s" % address_of(name, item))
    else:
        target.update(name=name, expression=address_of(name, item))
    return target


def relative(item, path):
    """A part's path within its object: [1], .x, [2].y."""
    if item["name"] and path.startswith(item["name"]) and not item.get("heap") and \
            not item.get("literal"):
        return path[len(item["name"]):]
    return path


def common_path(paths):
    """The longest path all the parts share: .pos of .pos.x and .pos.y."""
    split = [re.findall(r"\.[^.\[]+|\[[^\]]*\]", path) for path in paths]
    common = []
    for steps in zip(*split):
        if all(step == steps[0] for step in steps):
            common.append(steps[0])
        else:
            break
    if len(paths) == 1:
        return paths[0]
    return "".join(common)


def address_of(name, item):
    if item.get("heap") or item.get("literal") or name.startswith(("the ", "byte ")):
        return name
    return "&" + name


def base_name(item):
    return item.get("name", "").split("'s ")[-1]


def dangling(target, item):
    if item.get("state") in (STATE_GONE, STATE_FREED):
        target["dangling"] = True
    if item.get("returned"):
        target["returned"] = item["returned"]
    return target


def overlaps(one, other):
    return one.get("start") is not None and other.get("start") is not None and \
        one["start"] < other["start"] + other["size"] and other["start"] < one["start"] + one["size"]


def is_array(item):
    return item.get("type", "").rstrip().endswith("]")


def element_count(item):
    """The elements of an array: its first dimension, as int m[2][3] is two
    rows of three."""
    match = re.search(r"\[(\d+)\]", item.get("type", ""))
    return int(match.group(1)) if match else 1


def whole_name(item, here):
    """An object's name as a reader in the frame `here` writes it."""
    region = item.get("region")
    if item.get("returned"):
        return "%s's %s, whose call has returned" % (item["returned"], item["name"])
    if item.get("heap"):
        return "the block from %s" % heap_origin(item)
    if item.get("literal"):
        return item["name"]
    if region in (None, "static") or region == here:
        return item["name"]
    return "%s's %s" % (region.split("@")[0], item["name"])


def part_name(item, path, here):
    if item.get("heap") or item.get("literal"):
        # A member by its name, next of the block, an element by its index.
        return "%s of %s" % (path[1:] if path.startswith(".") else path, whole_name(item, here))
    return whole_name(item, here) + path


def heap_origin(item):
    if item.get("how") == "owned":
        return "%s's storage" % item.get("owner", "?")
    return "%s on line %s" % (item.get("how"), item.get("alloc_line"))


# From physical stops to the stops of the source.



def target_within(address, pointee_size, item, here, alive):
    """What a pointer holding address points at, given the object it was
    made from: a part of it, one past its end, or memory outside it, which
    it may hold but not be used on. A pointer made from an object that has
    gone or been freed dangles, whatever is at its address now."""
    start, size = item.get("start"), item.get("size", 0)
    if start is None:
        return {"kind": "unknown", "name": "no object this view knows",
                "expression": "0x%x" % address}
    if start <= address < start + size:
        target = place_in(item, address - start, pointee_size, here)
    elif address == start + size:
        whole = whole_name(item, here)
        count = element_count(item) if is_array(item) else 1
        target = {"kind": "object", "object": item["id"], "path": "", "end": True,
                  "name": "one past the end of " + whole,
                  "expression": "%s + %d" % (whole if is_array(item) else "&" + whole, count)}
    else:
        whole = whole_name(item, here)
        offset = address - start
        where = "%d bytes past the end of %s" % (offset - size, whole) if offset > size else \
            "%d bytes before %s" % (-offset, whole)
        target = {"kind": "object", "object": item["id"], "path": "", "outside": offset,
                  "name": where, "expression": "(char *)%s + %d" % (address_of(whole, item),
                                                                    offset)}
    if not alive:
        target["dangling"] = True
    if item.get("returned"):
        target["returned"] = item["returned"]
    return target
