"""Installs into a temporary root and starts the installed kelpa-server from the installed
configuration file."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

import layout

ARGS = layout.parse()


def get(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = layout.scratch()
        cls.root = os.path.join(cls.scratch.name, "root")
        layout.install(ARGS.build, cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def path(self, installed):
        return layout.inside(self.root, installed)

    def test_everything_lands_in_its_place(self):
        expected = [
            (ARGS.bindir, "kelpa-server"),
            (ARGS.bindir, "kelpactl"),
            (ARGS.configdir, "server.toml"),
            (ARGS.prefix, "lib/systemd/system/kelpa-server.service"),
        ]
        if ARGS.with_app:
            expected += [
                (ARGS.bindir, "kelpa"),
                (ARGS.datadir, "applications/kelpa.desktop"),
                (ARGS.datadir, "icons/hicolor/scalable/apps/kelpa.svg"),
                (ARGS.datadir, "icons/hicolor/256x256/apps/kelpa.png"),
                (ARGS.datadir, "metainfo/org.kelpa.Kelpa.metainfo.xml"),
            ]
        for folder, name in expected:
            with self.subTest(name=name):
                self.assertTrue(os.path.isfile(self.path(os.path.join(folder, name))), name)
        for program in ("kelpa-server", "kelpactl"):
            self.assertTrue(os.access(self.path(os.path.join(ARGS.bindir, program)), os.X_OK), program)

    def test_the_unit_starts_the_installed_server_on_the_installed_configuration(self):
        with open(self.path(os.path.join(ARGS.prefix, "lib/systemd/system/kelpa-server.service"))) as f:
            unit = f.read()
        self.assertIn("ExecStart=%s --config %s/server.toml" % (os.path.join(ARGS.bindir, "kelpa-server"),
                                                                  ARGS.configdir), unit)
        for hardening in ("DynamicUser=yes", "StateDirectory=kelpa", "ProtectSystem=strict",
                          "WorkingDirectory=%S/kelpa", "NoNewPrivileges=yes"):
            self.assertIn(hardening, unit)
        # systemd's own judgement of the sandbox: exposure 2.0 at most, of 10.0 for a service
        # that may do anything.
        if shutil.which("systemd-analyze"):
            unit_path = self.path(os.path.join(ARGS.prefix, "lib/systemd/system/kelpa-server.service"))
            result = subprocess.run(["systemd-analyze", "security", "--offline=true", "--threshold=20",
                                     "--root=" + self.root, unit_path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    @unittest.skipUnless(ARGS.with_app, "the app is not in this build")
    def test_the_desktop_entry_and_metadata_validate(self):
        for tool, name in (("desktop-file-validate", "applications/kelpa.desktop"),
                           ("appstreamcli", "metainfo/org.kelpa.Kelpa.metainfo.xml")):
            with self.subTest(tool=tool):
                if not shutil.which(tool):
                    self.skipTest(tool + " is not installed")
                command = [tool, self.path(os.path.join(ARGS.datadir, name))]
                if tool == "appstreamcli":
                    command[1:1] = ["validate", "--no-net"]
                result = subprocess.run(command, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_installed_server_runs_from_the_installed_configuration(self):
        state = os.path.join(self.scratch.name, "state")
        os.makedirs(state)
        server = self.path(os.path.join(ARGS.bindir, "kelpa-server"))
        config = self.path(os.path.join(ARGS.configdir, "server.toml"))
        # The file listens on 8080 and 9464; the command line wins, so parallel runs do not
        # fight over those ports. Everything else comes from the file.
        process = subprocess.Popen(
            [server, "--config", config, "--listen", "127.0.0.1:0", "--admin-listen", "127.0.0.1:0",
             "--password-cost", "minimal"],
            cwd=state, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            lines = []
            while not any(line.startswith("social sign-in") for line in lines):
                line = process.stdout.readline()
                if not line:
                    self.fail("kelpa-server ended: " + process.stderr.read())
                lines.append(line)
            printed = "".join(lines)
            admin = re.search(r"admin on (http://[\d.:]+)", printed).group(1)
            public = re.search(r"listening on (http://[\d.:]+)", printed).group(1)
            self.assertIn("database sqlite:kelpa.db, profiles in profiles", printed)

            self.assertEqual(get(admin + "/healthz")[0], 200)
            status, body = get(admin + "/metrics")
            self.assertEqual(status, 200)
            self.assertIn(b"kelpa_database_queue_depth", body)
            self.assertEqual(get(public + "/healthz")[0], 404)
            self.assertTrue(os.path.isfile(os.path.join(state, "kelpa.db")))
        finally:
            process.send_signal(signal.SIGTERM)
            _, errors = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, errors)
        # The file's access log goes to standard error, a JSON object a line.
        logged = [json.loads(line) for line in errors.splitlines() if line.startswith("{")]
        self.assertTrue(any(entry.get("path") == "/healthz" for entry in logged), errors)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
