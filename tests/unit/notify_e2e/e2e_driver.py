"""Drives page-runner (and a second start of the app) on a session bus of the test's own, with a
notification daemon from python3-dbusmock where the case needs one. Run it under dbus-run-session.

  e2e_driver.py notify PAGE_RUNNER PAGE EXPECTED_JSON [--no-daemon] [--remote]
      EXPECTED_JSON: [[summary, body], ...] that the daemon must receive (any order), or a number of
      Notify calls.
  e2e_driver.py handover PAGE_RUNNER MORVELANT PAGE
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

PYTHON = "/usr/bin/python3"  # the interpreter that has Debian's dbusmock


def wait_for_name(name, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                              "--object-path", "/org/freedesktop/DBus", "--method",
                              "org.freedesktop.DBus.NameHasOwner", name],
                             capture_output=True, text=True)
        if "true" in out.stdout:
            return True
        time.sleep(0.1)
    return False


def logged_notifies(log_path):
    calls = []
    if not os.path.exists(log_path):
        return calls
    pattern = re.compile(r'^\S+ Notify "([^"]*)" 0 "([^"]*)" "([^"]*)" "([^"]*)" \[\] \{(.*)\} -1$')
    with open(log_path, encoding="utf-8") as log:
        for line in log:
            m = pattern.match(line.rstrip("\n"))
            if m:
                calls.append({"app": m.group(1), "summary": m.group(3), "body": m.group(4), "hints": m.group(5)})
    return calls


def notify(args):
    runner, page, expected = args[0], args[1], json.loads(args[2])
    with_daemon = "--no-daemon" not in args
    runner_args = ["--remote"] if "--remote" in args else []
    with tempfile.TemporaryDirectory() as tmp:
        log_path = os.path.join(tmp, "daemon.log")
        daemon = None
        if with_daemon:
            daemon = subprocess.Popen([PYTHON, "-m", "dbusmock", "--template", "notification_daemon", "-l", log_path],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not wait_for_name("org.freedesktop.Notifications"):
                daemon.kill()
                sys.exit("the notification daemon did not start")
        try:
            run = subprocess.run([runner, "--timeout", "40", *runner_args, page], capture_output=True, text=True,
                                 timeout=80)
            print(run.stdout, end="")
            if run.returncode != 0:
                print(run.stderr, file=sys.stderr)
                sys.exit(f"page-runner exited with {run.returncode}")
            if not with_daemon:
                return
            want = expected if isinstance(expected, int) else len(expected)
            deadline = time.time() + 20
            calls = logged_notifies(log_path)
            while len(calls) < want and time.time() < deadline:
                time.sleep(0.1)
                calls = logged_notifies(log_path)
            if isinstance(expected, int):
                if len(calls) != expected:
                    sys.exit(f"the daemon got {len(calls)} notifications, expected {expected}")
            else:
                got = sorted([c["summary"], c["body"]] for c in calls)
                if got != sorted(expected):
                    sys.exit(f"the daemon got {got}, expected {sorted(expected)}")
                for c in calls:
                    if c["app"] != "Morvelant" or '"suppress-sound": True' not in c["hints"]:
                        sys.exit(f"unexpected notification: {c}")
        finally:
            if daemon:
                daemon.terminate()
                daemon.wait(timeout=10)


def handover(args):
    runner, app, page = args
    first = subprocess.Popen([runner, "--unique", "--timeout", "40", page], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        # The page says on the console once its listener is in place.
        ready = False
        deadline = time.time() + 40
        while time.time() < deadline:
            line = first.stderr.readline()
            if not line:
                break
            if "deep-link listener ready" in line:
                ready = True
                break
        if not ready:
            sys.exit("the page never got ready")
        second = subprocess.run([app, "morvelant://open/x"], capture_output=True, text=True, timeout=40)
        if second.returncode != 0:
            sys.exit(f"the second start exited with {second.returncode}: {second.stderr}")
        out, _ = first.communicate(timeout=40)
        print(out, end="")
        if first.returncode != 0:
            sys.exit(f"page-runner exited with {first.returncode}")
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()


if __name__ == "__main__":
    {"notify": notify, "handover": handover}[sys.argv[1]](sys.argv[2:])
