"""The module's pixels are the command line's, byte for byte: every command, chains, filter
files, typed kernels, loaded files, on pictures small, odd-sized and large enough for threads."""

import pathlib

import numpy as np
import pytest
from PIL import Image

import imageproc
from conftest import SOURCE, cli, noise, write_filter

COMMANDS = ["smooth", "sharpen", "emboss", "diffuse", "pixelize", "solarize"]
CHAINS = [["smooth", "pixelize"], ["diffuse", "diffuse", "emboss"],
          ["pixelize", "solarize", "sharpen"], ["solarize", "diffuse", "smooth", "pixelize"]]
SIZES = [(37, 53), (3, 4), (1, 1), (7, 300)]


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("height,width", SIZES)
def test_every_command_as_the_cli(tmp_path, picture_file, command, height, width):
    array = noise(height, width, seed=height * width)
    expected, errors = cli(tmp_path, picture_file(array), [command])
    assert expected is not None, errors
    got = getattr(imageproc, command)(array)
    assert got.dtype == np.uint8 and got.shape == array.shape and got.flags.c_contiguous
    assert np.array_equal(got, expected)
    assert np.array_equal(imageproc.run(array, [command]), expected)


@pytest.mark.parametrize("chain", CHAINS)
def test_chains_as_the_cli(tmp_path, picture_file, chain):
    array = noise(61, 47, seed=len(chain))
    expected, errors = cli(tmp_path, picture_file(array), chain)
    assert expected is not None, errors
    assert np.array_equal(imageproc.run(array, chain), expected)


def test_the_random_filters_repeat_at_every_call():
    array = noise(40, 40)
    first = imageproc.run(array, ["diffuse", "pixelize"])
    assert not np.array_equal(first, array)
    for _ in range(3):
        assert np.array_equal(imageproc.run(array, ["diffuse", "pixelize"]), first)
    # A chain's second Diffuse draws on from where the first left off, as in one session.
    twice = imageproc.run(array, ["diffuse", "diffuse"])
    assert not np.array_equal(twice, imageproc.diffuse(imageproc.diffuse(array)))


GUIDE = SOURCE / "docs/guide"


@pytest.mark.parametrize("flr", ["edges.flr", "soft5x5.flr"])
def test_filter_files_as_the_cli(tmp_path, picture_file, flr):
    array = noise(30, 41)
    expected, errors = cli(tmp_path, picture_file(array), [f"custom={GUIDE / flr}"])
    assert expected is not None, errors
    assert np.array_equal(imageproc.custom(array, GUIDE / flr), expected)
    assert np.array_equal(imageproc.custom(array, str(GUIDE / flr)), expected)
    assert np.array_equal(imageproc.run(array, [f"custom={GUIDE / flr}", "smooth"]),
                          cli(tmp_path, picture_file(array), [f"custom={GUIDE / flr}", "smooth"])[0])


KERNELS = [
    (np.ones((3, 3), int), 9, 0),
    ([[0, -1, 0], [-1, 5, -1], [0, -1, 0]], 1, 0),
    (np.arange(25).reshape(5, 5) - 12, 7, 128),
    (np.array([[0.5, 1, 0.5], [1, 2.25, 1], [0.5, 1, 0.5]]), 0, -20),  # divisor 0 taken as 1
    (np.eye(5, dtype=np.uint8), -3, 255),
]


@pytest.mark.parametrize("kernel,divisor,bias", KERNELS)
def test_a_typed_kernel_as_its_filter_file(tmp_path, picture_file, kernel, divisor, bias):
    weights = np.asarray(kernel, dtype=float)
    size = weights.shape[0]
    grid = np.zeros((5, 5))
    offset = (5 - size) // 2
    grid[offset:offset + size, offset:offset + size] = weights
    flr = write_filter(tmp_path / "k.flr", size, divisor, bias,
                       [f"{w:g}" for w in grid.ravel()])
    array = noise(23, 29, seed=size)
    expected, errors = cli(tmp_path, picture_file(array), [f"custom={flr}"])
    assert expected is not None, errors
    assert np.array_equal(imageproc.custom(array, kernel, divisor, bias), expected)
    assert np.array_equal(imageproc.run(array, [("custom", kernel, divisor, bias)]), expected)


@pytest.mark.parametrize("name", ["sample.jpg", "guide/original.png"])
def test_load_as_the_cli_reads(tmp_path, name):
    path = SOURCE / "docs" / name
    expected, errors = cli(tmp_path, path, ["smooth"])
    assert expected is not None, errors
    loaded = imageproc.load(path)
    assert loaded.shape == expected.shape
    assert np.array_equal(imageproc.smooth(loaded), expected)


@pytest.mark.parametrize("extension", [".bmp", ".png", ".jpg", ""])
def test_save_writes_the_cli_bytes(tmp_path, picture_file, extension):
    array = noise(19, 33)
    given = picture_file(array)
    cli_out = tmp_path / f"cli{extension}"
    done, errors = cli(tmp_path, given, ["emboss"], output_name=f"cli{extension}")
    assert done is not None, errors
    ours = tmp_path / f"ours{extension}"
    imageproc.save(imageproc.emboss(imageproc.load(given)), ours)
    assert ours.read_bytes() == cli_out.read_bytes()
    # No command at all: the picture as the command line converts it, JPEG's quality passed on.
    imageproc.save(array, tmp_path / "q.jpg", quality=40)
    assert cli(tmp_path, given, [], "cq.jpg", ["--quality", "40"])[0] is not None
    assert (tmp_path / "q.jpg").read_bytes() == (tmp_path / "cq.jpg").read_bytes()


def test_a_picture_of_many_bands_on_several_threads(tmp_path, picture_file):
    # Past 4 million pixels the bands are painted on several threads.
    array = noise(2003, 2001)
    chain = ["diffuse", "pixelize", "sharpen"]
    expected, errors = cli(tmp_path, picture_file(array), chain, extra=["--jobs", "4"])
    assert expected is not None, errors
    one = imageproc.run(array, chain, threads=1)
    assert np.array_equal(one, expected)
    assert np.array_equal(imageproc.run(array, chain, threads=7), expected)
    assert np.array_equal(imageproc.run(array, chain), expected)


def test_the_guides_example_runs(tmp_path, monkeypatch):
    guide = (SOURCE / "docs/guide.md").read_text()
    example = guide.split("## From Python", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    (tmp_path / "photo.jpg").write_bytes((SOURCE / "docs/sample.jpg").read_bytes())
    (tmp_path / "edges.flr").write_bytes((GUIDE / "edges.flr").read_bytes())
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "guide.md", "exec"), {})
    edges = np.asarray(Image.open("edges.png"))
    photo = np.asarray(Image.open("photo.jpg").convert("RGB"))
    assert np.array_equal(edges, imageproc.custom(
        photo, [[-1, -1, -1], [-1, 8, -1], [-1, -1, -1]], 1, 128))
    assert imageproc.load("dots.jpg").shape == photo.shape
