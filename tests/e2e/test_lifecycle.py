#!/usr/bin/python3
"""The program's life at its edges: termination signals that come while it
is still starting, a launcher that ignores some of them, and starting where
there is no display to open."""

import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    MAIN_MENU,
    MAIN_MENU_BOUNDS,
    TIMEOUT,
    Program,
    expect_sole_window,
    main,
    wait_until,
)

SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def start(binary, env=None, ignored=()):
    """Starts the program with every termination signal at its default,
    except those the launcher is to ignore: the shell running the tests
    ignores SIGINT for its background jobs, and children inherit that."""

    def dispositions():
        for number in SIGNALS:
            signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)

    return subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=dispositions)


def exit_status(process):
    try:
        return process.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return f"still running after {TIMEOUT:g} s"


def caught_signals(pid):
    """The signals the process has handlers for, from the kernel's view."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    mask = int(line.split()[1], 16)
                    return {n for n in SIGNALS if mask >> (n - 1) & 1}
    except FileNotFoundError:
        pass
    return set()


class SilentXServer:
    """Accepts connections on a free display number and never answers, as
    an X server behind a stalled network link would: a program that opens
    it is stuck in its start until it gives up or is stopped."""

    def __init__(self):
        # The abstract name is where X clients on Linux look first, and it
        # needs no file of its own.
        for _ in range(100):
            self.number = random.randint(2000, 60000)
            self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.socket.bind(f"\0/tmp/.X11-unix/X{self.number}")
                break
            except OSError:
                self.socket.close()
        self.socket.listen(4)
        self.socket.settimeout(TIMEOUT)
        self.clients = []

    def wait_for_client(self):
        try:
            self.clients.append(self.socket.accept()[0])
            return True
        except socket.timeout:
            return False

    def close(self):
        for client in self.clients:
            client.close()
        self.socket.close()


def signals_while_starting(report, binary):
    """A termination signal during the start ends the program with exit status 0"""
    for number in SIGNALS:
        name = signal.Signals(number).name
        # At the first moment the program can be seen to catch the signal.
        process = start(binary)
        caught = wait_until(lambda: number in caught_signals(process.pid) or process.poll() is not None,
                            step=0.0005)
        report.require(f"{name}: the program catches it while starting", caught and process.poll() is None,
                       f"exit status {process.poll()}")
        process.send_signal(number)
        report.equal(f"{name} as soon as it is caught: exit status", exit_status(process), 0)

        # While it waits for a display that never answers.
        silent = SilentXServer()
        try:
            process = start(binary, env=dict(os.environ, DISPLAY=f":{silent.number}"))
            report.require(f"{name}: the program is waiting for its display", silent.wait_for_client())
            process.send_signal(number)
            report.equal(f"{name} while the display does not answer: exit status",
                         exit_status(process), 0)
        finally:
            silent.close()


class Started(Program):
    """A run of the program started by start() above."""

    def __init__(self, binary, ignored=()):  # pylint: disable=super-init-not-called
        self._runtime = tempfile.TemporaryDirectory(prefix="enrolment-e2e-")
        self.process = start(binary, env=dict(os.environ, XDG_RUNTIME_DIR=self._runtime.name),
                             ignored=ignored)
        self.pid = self.process.pid
        self._listed = {}


def ignored_signals_stay_ignored(report, binary):
    """A signal the launcher ignores is ignored; the others still end the program"""
    with Started(binary, ignored=(signal.SIGHUP,)) as program:
        expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, "under nohup")
        program.process.send_signal(signal.SIGHUP)
        time.sleep(0.5)
        report.check("under nohup: SIGHUP leaves it running", program.process.poll() is None,
                     f"exit status {program.process.poll()}")
        report.check("under nohup: the main menu is still there", program.viewable())
        program.process.send_signal(signal.SIGTERM)
        report.equal("under nohup: SIGTERM still ends it with exit status 0",
                     exit_status(program.process), 0)


def signal_once_running(report, binary):
    """A termination signal at the main menu ends the program with exit status 0"""
    for number in SIGNALS:
        name = signal.Signals(number).name
        with Started(binary) as program:
            expect_sole_window(report, program, MAIN_MENU, MAIN_MENU_BOUNDS, name)
            program.process.send_signal(number)
            report.equal(f"{name} at the main menu: exit status", exit_status(program.process), 0)


def no_display(report, binary):
    """Without a display: one plain line naming it, and exit status 1"""
    free = SilentXServer()
    nowhere = free.number
    free.close()  # a display number nobody listens on
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    cases = [
        ("no DISPLAY", base, "DISPLAY"),
        ("DISPLAY pointing nowhere", dict(base, DISPLAY=f":{nowhere}"), f'":{nowhere}"'),
        ("DISPLAY and WAYLAND_DISPLAY pointing nowhere",
         dict(base, DISPLAY=f":{nowhere}", WAYLAND_DISPLAY="wayland-nowhere"),
         "wayland-nowhere"),
    ]
    for name, env, named in cases:
        process = start(binary, env=env)
        status = exit_status(process)
        lines = process.stderr.read().decode("utf-8", "replace").splitlines()
        report.equal(f"{name}: exit status", status, 1)
        report.check(f"{name}: one line on standard error, naming the display",
                     len(lines) == 1 and named in lines[0], f"got {lines!r}")


if __name__ == "__main__":
    sys.exit(main("e2e lifecycle", [signals_while_starting, ignored_signals_stay_ignored,
                                    signal_once_running, no_display]))
