"""The product's names (cmake/Product.cmake) and the dashboard a build points at, as CMake wrote
them into the build tree's product.env when it configured that build."""

import shlex
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


@dataclass(frozen=True)
class Product:
    product_name: str
    publisher: str
    program: str
    version: str
    identifier: str
    url_scheme: str
    window_class: str
    scheme_key: str
    run_key: str
    startup_approved_key: str
    dashboard_origin: str
    dashboard_port: int


def read(build_dir):
    """The names of the build in `build_dir`; a clear error when that build is not configured."""
    path = Path(build_dir) / "product.env"
    try:
        text = path.read_text(encoding="utf-8")
    except FileNotFoundError:
        raise RuntimeError(f"{path} is missing: configure that build first "
                           "(cmake --preset default, or --preset windows)") from None
    values = {}
    for line in text.splitlines():
        if line.strip() and not line.startswith("#"):
            key, _, value = shlex.split(line)[0].partition("=")
            values[key.removeprefix("ORVANTA_").lower()] = value
    values["dashboard_port"] = int(values["dashboard_port"])
    return Product(**values)
