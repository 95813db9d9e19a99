"""Builds the Debian packages with CPack and checks them with dpkg-deb (and lintian, where
it is installed)."""
import glob
import os
import shutil
import subprocess
import sys
import unittest

import layout

ARGS = layout.parse()


def deb(command, package, *rest):
    return subprocess.run(["dpkg-deb", command, package, *rest], check=True, capture_output=True,
                          text=True).stdout


def field(info, name):
    for line in info.splitlines():
        if line.strip().startswith(name + ":"):
            return line.split(":", 1)[1].strip()
    return ""


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = layout.scratch()
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.scratch.name,
                        "--config", os.path.join(ARGS.build, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        cls.packages = {}
        for path in glob.glob(os.path.join(cls.scratch.name, "*.deb")):
            cls.packages[field(deb("--info", path), "Package")] = path

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def contents(self, package):
        listing = deb("--contents", self.packages[package])
        return {line.split()[-1].lstrip(".") for line in listing.splitlines()}

    def test_three_packages_with_their_debian_dependencies(self):
        self.assertEqual(sorted(self.packages), ["kelpa", "kelpa-server", "kelpactl"])
        cases = {
            "kelpa": ["libqt6quick6", "qml6-module-qtquick-controls", "libsqlite3-0"],
            "kelpactl": ["libcurl4", "libsqlite3-0"],
            "kelpa-server": ["libjs-leaflet", "libpq5", "libsqlite3-0", "libsodium23"],
        }
        for package, needed in cases.items():
            with self.subTest(package=package):
                info = deb("--info", self.packages[package])
                self.assertEqual(field(info, "Architecture"), "amd64")
                depends = field(info, "Depends")
                for name in needed:
                    self.assertRegex(depends, r"(^|, )%s( |,|$)" % name, depends)

    def test_each_package_holds_its_files(self):
        bindir, configdir, datadir = ARGS.bindir, ARGS.configdir, ARGS.datadir
        cases = {
            "kelpa": [bindir + "/kelpa", datadir + "/applications/kelpa.desktop",
                      datadir + "/icons/hicolor/scalable/apps/kelpa.svg",
                      datadir + "/metainfo/org.kelpa.Kelpa.metainfo.xml"],
            "kelpactl": [bindir + "/kelpactl"],
            "kelpa-server": [bindir + "/kelpa-server", configdir + "/server.toml",
                             ARGS.prefix + "/lib/systemd/system/kelpa-server.service"],
        }
        for package, files in cases.items():
            with self.subTest(package=package):
                contents = self.contents(package)
                for path in files:
                    self.assertIn(path, contents)
                # Nothing of another package, and nothing of the build or the tests.
                others = [p for other, listed in cases.items() if other != package for p in listed]
                self.assertFalse(contents & set(others))
                self.assertFalse([p for p in contents if "test" in p.lower() or "bench" in p.lower()])

    def test_the_server_keeps_its_configuration_across_upgrades(self):
        scratch = os.path.join(self.scratch.name, "control")
        subprocess.run(["dpkg-deb", "--control", self.packages["kelpa-server"], scratch], check=True)
        with open(os.path.join(scratch, "conffiles")) as f:
            self.assertEqual(f.read().split(), [ARGS.configdir + "/server.toml"])
        for script in ("postinst", "prerm", "postrm"):
            self.assertTrue(os.access(os.path.join(scratch, script), os.X_OK), script)

    def test_the_packaged_server_runs(self):
        unpacked = os.path.join(self.scratch.name, "server")
        subprocess.run(["dpkg-deb", "-x", self.packages["kelpa-server"], unpacked], check=True)
        result = subprocess.run([layout.inside(unpacked, ARGS.bindir + "/kelpa-server"), "--help"],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("--config", result.stdout)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    @unittest.skipUnless(ARGS.prefix == "/usr", "only a /usr build makes packages for Debian")
    def test_lintian_finds_no_errors(self):
        for package, path in self.packages.items():
            with self.subTest(package=package):
                result = subprocess.run(["lintian", "--no-tag-display-limit", path],
                                        capture_output=True, text=True)
                errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
                self.assertEqual(errors, [], result.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
