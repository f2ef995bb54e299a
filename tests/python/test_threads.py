"""Calls from several Python threads: the GIL is let go while the pixels are made, and calls at
once give the bytes of calls one after another."""

import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import imageproc
from conftest import noise


def test_another_thread_runs_during_a_long_call():
    picture = noise(1500, 1500)
    count = 0
    running = threading.Event()
    stop = threading.Event()

    def counter():
        nonlocal count
        running.set()
        while not stop.is_set():
            count += 1

    thread = threading.Thread(target=counter)
    thread.start()
    running.wait()
    # The counter may take the GIL only when the call lets it go; held, it would advance by a
    # switch interval's worth at most between the two readings.
    before = count
    imageproc.run(picture, ["diffuse", "emboss"], threads=1)
    during = count - before
    stop.set()
    thread.join()
    assert during > 10_000


def test_a_thread_pool_gives_the_bytes_of_calls_one_after_another():
    pictures = [noise(90 + i, 70 + 3 * i, seed=i) for i in range(6)]
    calls = [(p, chain) for p in pictures
             for chain in (["diffuse"], ["pixelize", "smooth"], [("custom", np.eye(5), 2, 9)])]
    alone = [imageproc.run(p, chain) for p, chain in calls]
    with ThreadPoolExecutor(max_workers=8) as pool:
        for _ in range(3):
            together = list(pool.map(lambda call: imageproc.run(*call), calls))
            assert all(np.array_equal(a, b) for a, b in zip(alone, together))
