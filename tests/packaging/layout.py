"""Where the build says an installation puts things, read from the test's arguments."""
import argparse
import os
import subprocess
import tempfile


def parse():
    parser = argparse.ArgumentParser()
    for name in ("build", "prefix", "bindir", "configdir", "datadir"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--with-app", action="store_true")
    return parser.parse_args()


def inside(root, path):
    """An absolute installed path as it lies under a staging root."""
    return os.path.join(root, path.lstrip("/"))


def install(build, root, component=None):
    """cmake --install into a staging root, as packagers do with DESTDIR."""
    env = dict(os.environ, DESTDIR=root)
    command = ["cmake", "--install", build]
    if component:
        command += ["--component", component]
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)


def scratch():
    return tempfile.TemporaryDirectory(prefix="kelpa-install-")
