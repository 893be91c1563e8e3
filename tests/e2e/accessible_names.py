#!/usr/bin/python3
"""Reads the running editor's accessibility tree through AT-SPI, as a screen reader does, and
checks that every control is named: each edit and drop-down by its label's caption, the list
(a list of lines, not a table) and the figure by their own names, the Upper check box described
as an upper-flag box, each check box by its caption (the place boxes by their spot
on the figure). Edits, drop-downs and place boxes are also found at their designed places, so a
name is known to belong to the right control.

Usage: accessible_names.py   (the editor's main window must be showing; exit 1 on a fault)
"""

import sys
import time

import pyatspi

# Labelled edits and drop-downs: accessible name, left and top in the client area.
FIELDS = {
    "text": [
        ("ID", 16, 0), ("NAME", 48, 24), ("JNAME", 48, 48), ("Price", 48, 96),
        ("Sell", 144, 96), ("Weight", 48, 120), ("ATK", 48, 144), ("DEF", 144, 120),
        ("Range", 144, 144), ("Slot", 128, 216), ("Job", 32, 168), ("Weapon Level", 168, 384),
        ("Can Use/Equip when LV >=", 168, 408), ("View", 168, 432), ("Item Script", 56, 456),
        ("Item", 88, 0), ("Place", 48, 216), ("Upper", 160, 168),
        ("Can refine this item", 104, 432),
    ],
    "combo box": [("Type", 48, 72), ("Sex", 48, 192)],
}

CLASS_BOXES = [
    "Novice", "Swordman", "Mage", "Archer", "Acolyte", "Merchant", "Thief", "Knight", "Priest",
    "Wizard", "Blacksmith", "Hunter", "Assassin", "K2", "Crusader", "Monk", "Sage", "Rogue",
    "Alchemist", "Bard", "Dancer", "C2", "Wedding", "Super Novice", "Taekwon",
    "Star Gladiator", "Soul Linker", "Gunslinger", "Ninja", "n/a 29", "n/a 30",
    "Baby", "Upper", "2-1", "2-2", "Check All",
]

# Place boxes: name, left and top in their group box. Each is 12 x 15; for a check box Qt
# reports the check square inside it, which lies within that rectangle.
PLACE_BOXES = [
    ("Hair", 80, 17), ("Eye band", 66, 36), ("Mouth", 72, 52), ("Sword", 32, 57),
    ("Shield", 136, 57), ("Arrow", 160, 39), ("Body", 82, 77), ("Cape", 116, 104),
    ("Shoes", 67, 127), ("Left ring", 16, 121), ("Right ring", 152, 121),
    ("Place bit 10", 8, 17), ("Place bit 11", 8, 33), ("Place bit 12", 8, 49),
    ("Place bit 13", 8, 65), ("Place bit 14", 8, 81),
]

OTHERS = [("list", "Item DB lines"), ("image", "Figure of the equipment places"),
          ("panel", "Classes, Professions"), ("panel", "Place for equipment")]


def find_application(name, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, parent=None):
    """Every accessible below node as (role, name, extents in window coordinates, parent)."""
    extents = None
    try:
        box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        extents = (box.x, box.y)
    except NotImplementedError:
        pass
    yield node.getRoleName(), node.name, extents, parent
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, (node.getRoleName(), node.name, extents))


def app_nodes_named(node, role, name):
    """The accessibles below node with this role and name, as AT-SPI objects."""
    if node.getRoleName() == role and node.name == name:
        yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from app_nodes_named(child, role, name)


def check(app):
    """The faults of the tree as it stands now; empty when every name is in its place."""
    nodes = list(walk(app))
    faults = []

    def named(role, name):
        return [n for n in nodes if n[0] == role and n[1] == name]

    # The client area's origin: the ID edit stands at (16, 0) in it.
    ids = named("text", "ID")
    if len(ids) != 1 or ids[0][2] is None:
        return ["the ID edit is not found once with a position"]
    origin = (ids[0][2][0] - 16, ids[0][2][1])

    for role, rows in FIELDS.items():
        for name, left, top in rows:
            found = named(role, name)
            if len(found) != 1:
                faults.append(f"{role} {name!r}: found {len(found)} times")
                continue
            at = found[0][2]
            if at != (origin[0] + left, origin[1] + top):
                faults.append(f"{role} {name!r} at {at}, not at its place ({left}, {top})")

    for name in CLASS_BOXES:
        found = named("check box", name)
        if not any(parent and parent[1] == "Classes, Professions" for *_, parent in found):
            faults.append(f"check box {name!r} not found in Classes, Professions")

    places = [n for n in nodes if n[0] == "check box" and n[3]
              and n[3][1] == "Place for equipment"]
    if len(places) != len(PLACE_BOXES):
        faults.append(f"{len(places)} check boxes in Place for equipment, not 16")
    for name, left, top in PLACE_BOXES:
        found = [n for n in places if n[1] == name]
        if len(found) != 1:
            faults.append(f"place box {name!r}: found {len(found)} times")
            continue
        group = found[0][3][2]
        at = found[0][2]
        inside = group is not None and at is not None and (
            0 <= at[0] - group[0] - left < 12 and 0 <= at[1] - group[1] - top < 15)
        if not inside:
            faults.append(f"place box {name!r} at {at}, not in its box at ({left}, {top}) "
                          f"of its group at {group}")

    # The list reads as a list of lines: no table, no header.
    for role, name, _, _ in nodes:
        if role in ("table", "table column header", "table row header", "column header"):
            faults.append(f"a {role} {name!r}: the list must read as a list of lines")

    # "Upper" names an edit and a check box: the box's description tells it apart.
    for node in app_nodes_named(app, "check box", "Upper"):
        if "upper-flag box" not in node.description.lower():
            faults.append(f"the Upper check box is described as {node.description!r}")

    for role, name in OTHERS:
        if not named(role, name):
            faults.append(f"no {role} named {name!r}")

    unnamed = [(role, parent[1] if parent else "") for role, name, _, parent in nodes
               if role in ("text", "combo box", "check box", "list", "image") and not name
               and not (parent and parent[0] == "combo box")]
    if unnamed:
        faults.append(f"controls without a name: {unnamed}")

    return faults


def main():
    app = find_application("Tallyforge")
    if app is None:
        print("FAIL: no application named Tallyforge on the accessibility bus")
        return 1
    # The window may still be placing its controls when it appears on the bus: look again until
    # the tree is complete, for up to 20 s.
    deadline = time.monotonic() + 20
    faults = check(app)
    while faults and time.monotonic() < deadline:
        time.sleep(0.3)
        faults = check(app)
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        return 1
    checked = sum(len(rows) for rows in FIELDS.values()) + len(CLASS_BOXES) + len(PLACE_BOXES)
    print(f"PASS: {checked + len(OTHERS)} controls named as expected through AT-SPI")
    return 0


if __name__ == "__main__":
    sys.exit(main())
