"""What the module's tests share: the built imageproc-cli, small test pictures, and a run of the
command line whose output is read back with Pillow, so that the module is compared with the
program by a reader of neither."""

import os
import pathlib
import subprocess

import numpy as np
import pytest
from PIL import Image

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CLI = os.environ.get("IMAGEPROC_CLI", str(SOURCE / "build/release/cli/imageproc-cli"))


def noise(height, width, seed=1):
    """Random pixels: every filter changes them, and a wrong neighbour shows."""
    return np.random.default_rng(seed).integers(0, 256, (height, width, 3), dtype=np.uint8)


def write_filter(path, size, divisor, bias, weights):
    """A filter file as the dialog's Save Filter writes one: 28 quoted fields, one a line."""
    fields = [str(size), str(divisor), str(bias)] + [str(w) for w in weights]
    fields += ["0"] * (28 - len(fields))
    path.write_text("".join(f'"{field}"\r\n' for field in fields))
    return path


def cli(tmp_path, picture_file, commands, output_name="out.bmp", extra=()):
    """imageproc-cli on the file with the commands; the output's pixels, or its stderr."""
    output = tmp_path / output_name
    done = subprocess.run([CLI, *extra, "--input", str(picture_file), "--output", str(output),
                           *commands], capture_output=True, text=True)
    if done.returncode != 0:
        return None, done.stderr
    return np.asarray(Image.open(output).convert("RGB")), done.stderr


@pytest.fixture
def picture_file(tmp_path):
    """Writes an array as a PNG with Pillow; returns its path."""
    def write(array, name="in.png"):
        path = tmp_path / name
        Image.fromarray(array).save(path)
        return path
    return write
