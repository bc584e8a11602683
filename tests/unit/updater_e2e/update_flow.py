#!/usr/bin/python3
"""End to end: a local page runs check, then download_and_install, against a local update server whose
package the packaging tool signed with a test key; the install location must then hold the new version."""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--hearth", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--page", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="mv-updater-e2e-")
    server = None
    try:
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", work + "/k.pub", "-s", work + "/k.key"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(work + "/k.pub", "rb") as f:
            pubkey = base64.b64encode(f.read()).decode()

        routes = work + "/routes.json"
        with open(routes, "w") as f:
            json.dump({}, f)
        server = subprocess.Popen([sys.executable, args.server, "--routes", routes, "--log", work + "/requests.log"],
                                  stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline().split()[1])
        base = "http://127.0.0.1:%d" % port

        os.makedirs(work + "/build/Next.app/bin")
        with open(work + "/build/Next.app/bin/version", "w") as f:
            f.write("9.0.0")
        subprocess.run([args.hearth, "bundle", "--app-dir", work + "/build/Next.app", "--out", work + "/pkg.tar.gz",
                        "--secret-key", work + "/k.key", "--version", "9.0.0", "--url", base + "/pkg.tar.gz",
                        "--platform", "linux-x86_64", "--notes", "New"], check=True, stdout=subprocess.DEVNULL)
        with open(work + "/pkg.json") as f:
            manifest = f.read()
        with open(routes, "w") as f:
            json.dump({"/update/linux": {"body": manifest},
                       "/pkg.tar.gz": {"body_file": work + "/pkg.tar.gz", "chunk_size": 256}}, f)

        installed = work + "/installed/App"
        os.makedirs(installed + "/bin")
        with open(installed + "/bin/version", "w") as f:
            f.write("old")
        os.makedirs(work + "/tmp")
        env = dict(os.environ, TMPDIR=work + "/tmp")
        run = subprocess.run([args.runner, "--timeout", "60", "--updater-endpoint", base + "/update/{{target}}",
                              "--insecure-transport", "--pubkey", pubkey, "--install-location", installed,
                              args.page], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             timeout=120)
        print(run.stdout)
        print(run.stderr, file=sys.stderr)
        report = json.loads(run.stdout.strip().splitlines()[-1])
        failures = []
        if run.returncode != 0 or not report.get("ok"):
            failures.append("the page reported %s (exit %d)" % (report, run.returncode))
        with open(installed + "/bin/version") as f:
            if f.read() != "9.0.0":
                failures.append("the install location does not hold the new version")
        if os.listdir(work + "/tmp"):
            failures.append("temporary directories left: %s" % os.listdir(work + "/tmp"))
        for failure in failures:
            print("FAIL:", failure, file=sys.stderr)
        return 1 if failures else 0
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
