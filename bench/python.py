#!/usr/bin/python3
"""The Python module against OpenCV and Pillow on the same arrays, in the same process.

Each round runs every contender once, in turn, so that the machine's load and its clock fall on
all of them alike; the table gives each one's median and our time over the peer's, beside the
goal for it. Run from the source tree after a release build:

    bench/python.py [--rounds N] [--build build/release]
"""

import argparse
import os
import pathlib
import statistics
import sys
import time

import numpy as np

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--rounds", type=int, default=0, help="rounds (default: by size)")
parser.add_argument("--build", default=str(pathlib.Path(__file__).resolve().parents[1] /
                                           "build/release"))
args = parser.parse_args()
sys.path.insert(0, os.path.join(args.build, "python"))

import cv2  # noqa: E402
from PIL import Image, ImageFilter  # noqa: E402

import imageproc  # noqa: E402

CORES = len(os.sched_getaffinity(0))
KERNEL5 = np.array([[1, 2, 3, 2, 1], [2, 4, 6, 4, 2], [3, 6, 9, 6, 3], [2, 4, 6, 4, 2],
                    [1, 2, 3, 2, 1]])
DIVISOR5 = int(KERNEL5.sum())


def cases(height, width, threads):
    """(name, ours, peers, goal): the goal bounds our time over the first peer's."""
    picture = np.random.default_rng(1).integers(0, 256, (height, width, 3), dtype=np.uint8)
    image = Image.fromarray(picture)
    kernel = ImageFilter.Kernel((5, 5), KERNEL5.ravel().tolist(), scale=DIVISOR5)
    weights = KERNEL5.astype(np.float32) / DIVISOR5
    return picture, [
        ("smooth 3 x 3", lambda: imageproc.smooth(picture, threads=threads),
         [("cv2.blur", lambda: cv2.blur(picture, (3, 3))),
          ("Pillow BoxBlur(1)", lambda: image.filter(ImageFilter.BoxBlur(1)))],
         # The goals: half of cv2.blur's time on 800 x 800 on one thread each, at most its
         # time on 6000 x 4000 on every core each; none for 6000 x 4000 on one thread.
         (0.5 if height * width < 10**6 else None) if threads == 1 else 1.0),
        ("custom 5 x 5", lambda: imageproc.custom(picture, KERNEL5, DIVISOR5, threads=threads),
         [("cv2.filter2D", lambda: cv2.filter2D(picture, -1, weights)),
          ("Pillow Kernel 5x5", lambda: image.filter(kernel))],
         0.5),
    ]


def measure(calls, rounds):
    times = {name: [] for name, _ in calls}
    for round_ in range(rounds + 1):
        # Rotated each round, so that no contender always follows the same one.
        order = calls[round_ % len(calls):] + calls[:round_ % len(calls)]
        for name, call in order:
            # One call untimed before the timed one, so that each contender meets the memory its
            # own last result freed, as in a user's loop, not pages another one left cold.
            call()
            start = time.perf_counter()
            call()
            if round_:  # the first round warms the caches and the thread pools up
                times[name].append(time.perf_counter() - start)
    return {name: statistics.median(spent) for name, spent in times.items()}


def main():
    print(f"imageproc {imageproc.__version__}, OpenCV {cv2.__version__}, Pillow "
          f"{Image.__version__}, numpy {np.__version__}; {CORES} usable processors, "
          f"load average {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    print(f"{'picture':>11} {'threads':>7}  {'ours':<13} {'ms':>8}  {'peer':<29} {'ms':>8} "
          f"{'ours/peer':>9} {'goal':>6}")
    for height, width, threads in [(800, 800, 1), (4000, 6000, 1), (4000, 6000, CORES)]:
        cv2.setNumThreads(threads)
        rounds = args.rounds or (41 if height * width < 10**6 else 7)
        _, table = cases(height, width, threads)
        for name, ours, peers, goal in table:
            calls = [(name, ours)] + peers
            medians = measure(calls, rounds)
            for index, (peer, _) in enumerate(peers):
                ratio = medians[name] / medians[peer]
                shown = f"{goal:.1f}" if index == 0 and goal is not None else ""
                label = peer + (" (1 thread)" if peer.startswith("Pillow") and threads > 1 else "")
                mark = ("met" if ratio <= goal else "MISSED") if shown else ""
                print(f"{width:>5} x {height:<4} {threads:>7}  {name:<13} "
                      f"{medians[name] * 1e3:8.2f}  {label:<29} {medians[peer] * 1e3:8.2f} "
                      f"{ratio:9.2f} {shown:>6} {mark}")
    print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


main()
