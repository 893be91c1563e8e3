#!/usr/bin/python3
"""Watches the progress window of a long load as a user and a screen reader do: screenshots of
the window while the work runs, and its figures read through AT-SPI. Checks that in every
screenshot taken from 200 ms after the window was mapped its text and its bar are painted (the
pixels where AT-SPI places them are not black), that the figures grow and never go back, that
the time left is said only once a tenth of the work is done, and that Esc stops the work: the
window goes, and the main window's list stays empty.

Usage: progress_watch.py WINDOW_ID WORK_DIR   (the window must be mapped; exit 1 on a fault)
The screenshots are left in WORK_DIR as shot-NN.png, the last one taken also as painted.png.
"""

import re
import shutil
import subprocess
import sys
import time

import pyatspi

PAINTED_AFTER = 0.2  # seconds after mapping
WATCH_FOR = 3.0      # seconds of screenshots at most before Esc: the window shows a second
                     # into the work, and the estimate joins the figures two seconds into it
                     # and a tenth of the work
FIGURES = re.compile(r": ([\d.,\u00a0\u202f ]+) (bytes|kB|MB|GB) of ([\d.,\u00a0\u202f ]+) (bytes|kB|MB|GB)")
UNITS = {"bytes": 1, "kB": 1e3, "MB": 1e6, "GB": 1e9}


def number(text):
    # The C locale of the test: "," groups thousands, "." is the decimal point.
    return float(re.sub(r"[,\u00a0\u202f ]", "", text))


def nodes(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def progress_parts(seconds=10):
    """The progress window's label and bar on the accessibility bus. Only dialogs are walked:
    the main window's controls and lines, each a call to the busy program, would take longer
    than the load."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != "Tallyforge":
                continue
            for i in range(app.childCount):
                window = app.getChildAtIndex(i)
                if window is None or window.getRoleName() != "dialog":
                    continue
                label = bar = None
                for node in nodes(window):
                    role = node.getRoleName()
                    if role == "label" and FIGURES.search(node.name or ""):
                        label = node
                    elif role == "progress bar":
                        bar = node
                if label is not None and bar is not None:
                    return label, bar
        time.sleep(0.1)
    return None, None


def loaded_lines(seconds=20):
    """How many lines the main window's list holds, once it is on the bus."""
    def find_list(node):
        if node.getRoleName() == "list" and node.name == "Item DB lines":
            return node
        if node.getRoleName() == "list":
            return None  # not into a list's items
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found = find_list(child) if child is not None else None
            if found is not None:
                return found
        return None

    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Tallyforge":
                found = find_list(app)
                if found is not None:
                    return found.childCount
        time.sleep(0.2)
    return None


def box(node):
    extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return extents.x, extents.y, extents.width, extents.height


def region_stats(shot, region):
    """Mean brightness (0..1) and the share of black pixels of a region of a screenshot."""
    x, y, width, height = region
    crop = f"{width}x{height}+{x}+{y}"
    mean = subprocess.run(["convert", shot, "-crop", crop, "-colorspace", "Gray", "-format",
                           "%[fx:mean]", "info:"], capture_output=True, text=True, check=True)
    black = subprocess.run(["convert", shot, "-crop", crop, "-fill", "white", "+opaque",
                            "black", "-colorspace", "Gray", "-format", "%[fx:1-mean]", "info:"],
                           capture_output=True, text=True, check=True)
    return float(mean.stdout), float(black.stdout)


def main():
    window, work = sys.argv[1], sys.argv[2]
    mapped = time.monotonic()
    faults = []
    label, bar = progress_parts()
    if label is None:
        print("FAIL: no progress window with figures on the accessibility bus")
        return 1
    regions = {"text": box(label), "bar": box(bar)}

    shots = []
    figures = []
    n = 0
    def seen_enough():
        # Painted screenshots, figures and the estimate: Esc can come, the sooner the better,
        # before the load could end on its own.
        return (sum(1 for at, _ in shots if at >= PAINTED_AFTER) >= 4 and len(figures) >= 4
                and any("left" in said for *_, said in figures if said))

    while time.monotonic() - mapped < WATCH_FOR and not seen_enough():
        at = time.monotonic() - mapped
        shot = f"{work}/shot-{n:02d}.png"
        taken = subprocess.run(["import", "-window", window, shot], capture_output=True)
        if taken.returncode != 0:
            faults.append(f"no screenshot at {at:.2f} s: the window went early?")
            break
        shots.append((at, shot))
        found = FIGURES.search(label.name or "")
        if found:
            done = number(found.group(1)) * UNITS[found.group(2)]
            total = number(found.group(3)) * UNITS[found.group(4)]
            figures.append((at, done, total, bar.description))
        n += 1
        time.sleep(0.1)

    # Esc, as the user gives it: to the window that has the keyboard, the progress window.
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    gone = False
    for _ in range(100):
        visible = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".*"],
                                 capture_output=True, text=True).stdout.split()
        if window not in visible:
            gone = True
            break
        time.sleep(0.1)
    if not gone:
        faults.append("the progress window stayed after Esc")
    else:
        lines = loaded_lines()
        if lines != 0:
            faults.append(f"the load went on after Esc: the list holds {lines} lines")

    painted = 0
    for at, shot in shots:
        if at < PAINTED_AFTER:
            continue
        for name, region in regions.items():
            mean, black = region_stats(shot, region)
            if mean < 0.3 or black > 0.3:
                faults.append(f"{shot} at {at:.2f} s: the {name} is not painted "
                              f"(mean {mean:.2f}, black {black:.2f})")
        painted += 1
    if painted < 3:
        faults.append(f"only {painted} screenshots after {PAINTED_AFTER} s: the load was too short")
    elif not faults:
        shutil.copy(shots[-1][1], f"{work}/painted.png")

    if len(figures) < 3:
        faults.append(f"figures read only {len(figures)} times")
    else:
        for (_, a, ta, _), (at, b, tb, _) in zip(figures, figures[1:]):
            if b < a or ta != tb:
                faults.append(f"the figures went back at {at:.2f} s: {a} of {ta}, then {b} of {tb}")
        if figures[-1][1] <= figures[0][1]:
            faults.append(f"the figures did not grow: {figures[0][1]} to {figures[-1][1]}")
        if not any("left" in said for *_, said in figures if said):
            faults.append("no estimate of the time left was read after two seconds")
        for at, done, total, said in figures:
            # The first seconds and the first tenth of the work say too little of the rest.
            if said and "left" in said and done < total / 10:
                faults.append(f"an estimate at {at:.2f} s with only {done:.0f} of {total:.0f} "
                              f"bytes done: {said!r}")
        if not all(said for *_, said in figures):
            faults.append("the bar has no description for screen readers")

    for fault in faults:
        print("FAIL:", fault)
    if faults:
        return 1
    first, last = figures[0], figures[-1]
    print(f"PASS: {painted} screenshots painted; figures {first[1]:.0f} to {last[1]:.0f} "
          f"of {last[2]:.0f} bytes; said {last[3]!r}; Esc closed the window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
