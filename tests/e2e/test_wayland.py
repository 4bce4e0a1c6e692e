#!/usr/bin/python3
"""On a Wayland desktop with no X server (a headless weston of its own, in a
runtime directory of its own), the program starts without a word on
standard error, as a bare Qt program does there, and its main menu comes up:
the compositor is sent the window with its caption and a picture of it.
Also where DISPLAY still names an X display that is gone."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import MAIN_MENU, TIMEOUT, Report, wait_until  # noqa: E402

SOCKET = "wayland-test"


class Weston:
    """A headless weston, logging what its clients ask of it."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="wayland-test.")
        os.chmod(self.runtime, 0o700)
        self.log = os.path.join(self.runtime, "protocol.log")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # libwayland writes every request it receives to standard error.
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DEBUG="server")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["weston", f"--socket={SOCKET}", "--no-config", "--idle-time=0", "--use-pixman",
                 "--backend=headless-backend.so", "--width=1280", "--height=1024",
                 f"--log={os.path.join(self.runtime, 'weston.log')}"],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def __enter__(self):
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, SOCKET))):
            self.__exit__()
            raise RuntimeError("weston did not open its socket")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def requests(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return log.read()


def window_drawn(requests, title):
    """Whether a toplevel with this caption has been given a picture: its
    surface had a buffer attached and committed after it got its caption."""
    named = re.search(r"xdg_toplevel@(\d+)\.set_title\(\"" + re.escape(title) + r"\"\)", requests)
    if not named:
        return False
    toplevel = re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@"
                         + named.group(1) + r"\)", requests[:named.start()])
    if not toplevel:
        return False
    surface = re.findall(r"get_xdg_surface\(new id xdg_surface@" + toplevel.group(1)
                         + r", wl_surface@(\d+)\)", requests[:toplevel.start()])
    if not surface:
        return False
    after = requests[named.end():]
    return re.search(rf"wl_surface@{surface[-1]}\.attach\(wl_buffer@\d+, .*\n"
                     rf"(?:.*\n)*?.*wl_surface@{surface[-1]}\.commit\(\)", after) is not None


def loaded_wayland(pid):
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return "libqwayland" in maps.read()
    except OSError:
        return False


def starts_quietly(report, binary):
    """A start on Wayland alone prints nothing and shows the main menu"""
    cases = [
        ("no DISPLAY", {}),
        ("DISPLAY naming an X display that is gone", {"DISPLAY": ":4711"}),
    ]
    for name, extra in cases:
        with Weston() as weston:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            env.update(extra, WAYLAND_DISPLAY=SOCKET, XDG_RUNTIME_DIR=weston.runtime)
            errors = os.path.join(weston.runtime, "program.err")
            with open(errors, "wb") as err:
                program = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=err)
            try:
                report.check(f"{name}: the main menu comes up",
                             wait_until(lambda: window_drawn(weston.requests(), MAIN_MENU)))
                report.check(f"{name}: on Qt's wayland platform", loaded_wayland(program.pid))
                # Whatever a late start would print has had its time.
                time.sleep(0.5)
            finally:
                program.send_signal(signal.SIGTERM)
                try:
                    status = program.wait(TIMEOUT)
                except subprocess.TimeoutExpired:
                    program.kill()
                    status = program.wait()
            report.equal(f"{name}: SIGTERM ends it with status 0", status, 0)
            with open(errors, encoding="utf-8", errors="replace") as err:
                written = err.read()
            report.check(f"{name}: nothing on standard error", written == "", written.strip())


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the program to test")
    options = parser.parse_args()
    if not shutil.which("weston"):
        print("weston is missing (scripts/setup.sh installs it)", file=sys.stderr)
        sys.exit(2)
    binary = os.path.abspath(options.binary)
    walk = lambda report: starts_quietly(report, binary)  # noqa: E731
    walk.__doc__ = starts_quietly.__doc__
    sys.exit(Report("e2e wayland").run([walk]))
