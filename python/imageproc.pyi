"""imageproc's filters over numpy arrays: the same pixels as imageproc-cli."""

import os
from typing import Iterable, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str
COMMANDS: Tuple[str, ...]

# An array of shape (height, width, 3), dtype uint8, RGB, any strides; or anything
# numpy.asarray makes one of (a Pillow RGB image).
Picture = npt.ArrayLike
# A C-ordered array of shape (height, width, 3), dtype uint8.
Result = npt.NDArray[np.uint8]
Path = Union[str, bytes, os.PathLike]
# A 3 x 3 or 5 x 5 array of numbers.
Kernel = npt.ArrayLike
Command = Union[str, Tuple[str, Union[Kernel, Path]], Tuple[str, Kernel, float],
                Tuple[str, Kernel, float, float]]

def smooth(picture: Picture, *, threads: Optional[int] = None) -> Result:
    """Smooth: each pixel the mean of its 3 x 3 neighbourhood."""
def sharpen(picture: Picture, *, threads: Optional[int] = None) -> Result:
    """Sharpen: each pixel against the mean of its neighbours."""
def emboss(picture: Picture, *, threads: Optional[int] = None) -> Result:
    """Emboss: the picture in relief, lit from the top left."""
def diffuse(picture: Picture, *, threads: Optional[int] = None) -> Result:
    """Diffuse: each pixel a random one of its 5 x 5 neighbourhood (the same every call)."""
def pixelize(picture: Picture, *, threads: Optional[int] = None) -> Result:
    """Pixelize: the picture painted over with discs of its colours (the same every call)."""
def solarize(picture: Picture, *, threads: Optional[int] = None) -> Result:
    """Solarize: the bright channels turned over."""
def custom(picture: Picture, kernel: Union[Kernel, Path], divisor: Optional[float] = None,
           bias: Optional[float] = None, *, threads: Optional[int] = None) -> Result:
    """Custom Filter: a 3 x 3 or 5 x 5 kernel with divisor (default 1) and bias (default 0),
    or a filter file's path; refusals are the Custom Filter dialog's (ValueError)."""
def run(picture: Picture, commands: Iterable[Command], *,
        threads: Optional[int] = None) -> Result:
    """The commands in order: names, "custom=FILE", or ("custom", kernel, divisor, bias)."""
def load(path: Path, *, max_pixels: int = 1_000_000_000,
         threads: Optional[int] = None) -> Result:
    """Reads a BMP, GIF, JPEG or PNG file as imageproc-cli does (OSError, MemoryError)."""
def save(picture: Picture, path: Path, quality: int = 90, *,
         threads: Optional[int] = None) -> None:
    """Writes .bmp, .png, .jpg or .jpeg by the extension, never half a file."""
