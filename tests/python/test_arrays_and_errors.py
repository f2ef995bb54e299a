"""What the module takes and what it refuses: arrays of any strides read as they lie, bad arrays
and kernels as ValueError, files as OSError with errno and the command line's reasons."""

import errno
import re
import os

import numpy as np
import pytest

import imageproc
from conftest import cli, noise, write_filter

BASE = noise(24, 31, seed=7)
WIDE = np.concatenate([BASE, BASE[..., :1]], axis=2)  # RGBA-like: (24, 31, 4)

LAYOUTS = {
    "fortran order": np.asfortranarray(BASE),
    "rows and columns flipped": BASE[::-1, ::-1],
    "channels reversed (BGR)": BASE[..., ::-1],
    "every second row, every third column": BASE[1::2, ::3],
    "transposed": BASE.transpose(1, 0, 2),
    "three channels of four": WIDE[..., :3],
    "read-only": np.frombuffer(BASE.tobytes(), np.uint8).reshape(BASE.shape),
    "a column": BASE[:, 5:6],
}


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_any_strides_give_the_pixels_of_the_packed_copy(layout):
    before = layout.copy()
    packed = np.ascontiguousarray(layout)
    for command in ["smooth", "diffuse", "pixelize"]:
        assert np.array_equal(getattr(imageproc, command)(layout),
                              getattr(imageproc, command)(packed)), command
    assert np.array_equal(layout, before), "the input was changed"


def test_a_pillow_image_is_taken_as_numpy_takes_it(tmp_path, picture_file):
    from PIL import Image
    image = Image.open(picture_file(BASE))
    assert np.array_equal(imageproc.emboss(image), imageproc.emboss(BASE))


BAD_PICTURES = {
    "grey": (np.zeros((8, 8), np.uint8), "shape (height, width, 3), not (8, 8)"),
    "four channels": (WIDE, "not (24, 31, 4)"),
    "one dimension": (np.zeros(12, np.uint8), "not (12,)"),
    "float": (BASE.astype(np.float32), "dtype is uint8, not float32"),
    "uint16": (BASE.astype(np.uint16), "not uint16"),
    "bool": (BASE > 3, "not bool"),
    "no rows": (np.zeros((0, 5, 3), np.uint8), ""),
    "no columns": (np.zeros((5, 0, 3), np.uint8), ""),
}


@pytest.mark.parametrize("picture,words", BAD_PICTURES.values(), ids=BAD_PICTURES.keys())
def test_bad_pictures_are_value_errors(tmp_path, picture, words):
    for call in [imageproc.smooth, lambda p: imageproc.run(p, ["solarize"]),
                 lambda p: imageproc.custom(p, np.ones((3, 3))),
                 lambda p: imageproc.save(p, tmp_path / "x.png")]:
        with pytest.raises(ValueError, match=re.escape(words)):
            call(picture)
    assert not (tmp_path / "x.png").exists()


BAD_KERNELS = {
    "4 x 4": (np.ones((4, 4)), 1, 0, r"shape \(3, 3\) or \(5, 5\), not \(4, 4\)"),
    "3 x 5": (np.ones((3, 5)), 1, 0, r"not \(3, 5\)"),
    "flat": (np.ones(9), 1, 0, r"not \(9,\)"),
    "complex": (np.ones((3, 3), complex), 1, 0, "numbers, not complex128"),
    "text": ([["a"] * 3] * 3, 1, 0, "numbers, not <U1"),
    "nan": (np.full((3, 3), np.nan), 1, 0, "finite"),
    "infinite bias": (np.ones((3, 3)), 1, float("inf"), "finite"),
    # The Custom Filter dialog's own refusals, in its words.
    "beyond single": (np.full((5, 5), 1e39), 1, 0,
                      "row 1, column 1 holds 1e\\+39, which lies beyond the range of single"),
    "divisor": (np.ones((3, 3)), 40000, 0, "Divide holds 40000, which lies outside -32768"),
    "bias": (np.ones((3, 3)), 1, -32769, "Bias holds -32769, which lies outside -32768"),
}


@pytest.mark.parametrize("kernel,divisor,bias,words", BAD_KERNELS.values(),
                         ids=BAD_KERNELS.keys())
def test_bad_kernels_are_value_errors(kernel, divisor, bias, words):
    with pytest.raises(ValueError, match=words):
        imageproc.custom(BASE, kernel, divisor, bias)
    with pytest.raises(ValueError, match=words):
        imageproc.run(BASE, ["smooth", ("custom", kernel, divisor, bias)])


def test_a_refused_kernel_has_the_command_lines_reason(tmp_path, picture_file):
    flr = write_filter(tmp_path / "bad.flr", 3, 40000, 0, ["1"] * 25)
    _, errors = cli(tmp_path, picture_file(BASE), [f"custom={flr}"])
    reason = errors.strip().split(": ", 2)[2]
    for call in [lambda: imageproc.custom(BASE, flr),
                 lambda: imageproc.custom(BASE, np.ones((3, 3)), 40000)]:
        with pytest.raises(ValueError) as refused:
            call()
        assert str(refused.value).endswith(reason)


def test_a_short_filter_file_warns_and_is_used(tmp_path, picture_file):
    flr = tmp_path / "short.flr"
    flr.write_text('"3"\r\n"1"\r\n"0"\r\n"1"\r\n')
    expected, errors = cli(tmp_path, picture_file(BASE), [f"custom={flr}"])
    assert "warning" in errors
    with pytest.warns(UserWarning, match="short.flr: ends after 4 fields"):
        got = imageproc.custom(BASE, flr)
    assert np.array_equal(got, expected)


def test_bad_commands_and_arguments():
    with pytest.raises(ValueError, match='no command is named "blur"'):
        imageproc.run(BASE, ["smooth", "blur"])
    with pytest.raises(ValueError, match="a command is a name"):
        imageproc.run(BASE, [("smooth", 1)])
    with pytest.raises(ValueError, match="holds its own divisor"):
        imageproc.custom(BASE, "x.flr", 9)
    with pytest.raises(ValueError, match="threads is at least 1"):
        imageproc.smooth(BASE, threads=0)
    with pytest.raises(TypeError):
        imageproc.smooth(BASE, 2)  # threads is keyword-only


def test_file_errors_are_os_errors_with_errno(tmp_path, picture_file):
    missing = tmp_path / "missing.png"
    for call in [lambda: imageproc.load(missing),
                 lambda: imageproc.custom(BASE, tmp_path / "missing.flr"),
                 lambda: imageproc.save(BASE, tmp_path / "no" / "x.png")]:
        with pytest.raises(FileNotFoundError) as failed:
            call()
        assert failed.value.errno == errno.ENOENT and failed.value.filename
    with pytest.raises(IsADirectoryError):
        imageproc.load(tmp_path)
    # A file that is no picture: the command line's reason, no errno.
    text = tmp_path / "notes.png"
    text.write_text("hello, not a picture\n")
    _, errors = cli(tmp_path, text, ["smooth"])
    with pytest.raises(OSError) as refused:
        imageproc.load(text)
    assert refused.value.errno is None
    assert str(refused.value) == errors.strip().split(": ", 1)[1]
    with pytest.raises(OSError, match="too"):
        imageproc.load(picture_file(BASE), max_pixels=100)


def test_save_refusals_leave_no_file_and_keep_the_old_one(tmp_path):
    with pytest.raises(ValueError, match="none of .bmp, .png, .jpg and .jpeg"):
        imageproc.save(BASE, tmp_path / "x.tif")
    with pytest.raises(ValueError, match="from 1 to 100"):
        imageproc.save(BASE, tmp_path / "x.jpg", quality=0)
    kept = tmp_path / "kept.jpg"
    kept.write_bytes(b"old")
    with pytest.raises(ValueError, match="65"):  # JPEG's side is at most 65,500
        imageproc.save(np.zeros((1, 65501, 3), np.uint8), kept)
    if os.geteuid() != 0:
        folder = tmp_path / "locked"
        folder.mkdir(mode=0o500)
        with pytest.raises(PermissionError):
            imageproc.save(BASE, folder / "x.png")
    assert kept.read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir() if p.is_file()) == ["kept.jpg"]


@pytest.mark.parametrize("width", range(1, 41))
def test_rows_of_every_width_go_in_and_out_as_they_are(width):
    # Rows are read and written several pixels a step, the last few one by one: every width up
    # to a few steps, read red first and blue first.
    picture = noise(3, width, seed=width)
    assert np.array_equal(imageproc.run(picture, []), picture)
    assert np.array_equal(imageproc.run(picture[..., ::-1], []), picture[..., ::-1])
    # Smooth takes each channel on its own, so the channels reversed give its channels reversed.
    assert np.array_equal(imageproc.smooth(picture[..., ::-1]), imageproc.smooth(picture)[..., ::-1])


# A python3 that can have at most `limit` bytes more of address space than it holds once the
# module is in, and the picture (a broadcast row, which takes no memory) made.
OUT_OF_MEMORY = """
import resource, sys
import numpy as np
import imageproc
picture = np.broadcast_to(np.arange(3, dtype=np.uint8), ({height}, {width}, 3))
small = np.zeros((8, 8, 3), np.uint8)
imageproc.smooth(small)
with open("/proc/self/status") as status:
    held = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
resource.setrlimit(resource.RLIMIT_AS, (held + {limit}, resource.RLIM_INFINITY))
try:
    {call}
except MemoryError as error:
    print("MemoryError:", error)
    sys.stdout.flush()
else:
    print("no error")
# Memory is had again once the call has given its own back.
print("then", imageproc.smooth(small).shape)
"""

MEMORY_CASES = {
    # The result's 180 MB fit, the bands' window of three rows (600 MB) does not: the program's
    # words.
    "the bands' rows": (3, 20_000_000, 400 << 20, "imageproc.smooth(picture, threads=1)",
                        "not enough memory"),
    "the bands' rows on several threads": (
        400, 200_000, 300 << 20, "imageproc.custom(picture, np.ones((5, 5)), threads=4)",
        "not enough memory"),
    # Not even the result's 2.4 GB, which numpy makes: its words.
    "the result": (40_000, 20_000, 400 << 20, "imageproc.emboss(picture)", "Unable to allocate"),
    # Nor the memory of a small one.
    "a small result": (3000, 3000, 0, "imageproc.emboss(picture)", "not enough memory"),
}


@pytest.mark.parametrize("height,width,limit,call,words", MEMORY_CASES.values(),
                         ids=MEMORY_CASES.keys())
def test_memory_that_runs_out_is_a_memory_error(height, width, limit, call, words):
    import subprocess
    import sys
    script = OUT_OF_MEMORY.format(height=height, width=width, limit=limit, call=call)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    said, then = done.stdout.splitlines()
    assert said.startswith("MemoryError: " + words), said
    assert then == "then (8, 8, 3)"


def test_results_are_arrays_of_their_own():
    # A result's memory is kept for the next result once its array is gone: never while it
    # lives, nor while a view of it does.
    first = imageproc.smooth(BASE)
    expected = first.copy()
    view = imageproc.emboss(BASE)[2:5]
    view_expected = view.copy()
    for command in ["sharpen", "solarize", "diffuse", "smooth"]:
        for _ in range(3):
            other = getattr(imageproc, command)(BASE)
            assert not np.shares_memory(other, first) and not np.shares_memory(other, view)
            other[:] = 7
            del other
    assert np.array_equal(first, expected) and np.array_equal(view, view_expected)
    assert first.flags.writeable and first.flags.c_contiguous and first.shape == BASE.shape
    first[0, 0] = 1  # writable as any array
    # Larger and smaller results than the kept ones.
    for height, width in [(600, 800), (1, 1), (800, 800), (3, 2000)]:
        picture = noise(height, width)
        assert np.array_equal(imageproc.run(picture, []), picture)
