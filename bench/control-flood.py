#!/usr/bin/env python3
"""Figures for the control socket under a crowd of local clients.

Run against an app that serves SOCKET (its own HOME, QVN_CONFIG_DIR and
platform root, started under `prlimit --nofile=...` as wanted):

    bench/control-flood.py SOCKET idle N       # N clients that send nothing
    bench/control-flood.py SOCKET unread N CMD # N clients that send CMD and never read
    bench/control-flood.py SOCKET rules N BYTES # first: N eco rules whose ids are BYTES long

Both print the app's resident memory before and at its highest while the
crowd is there, and how long a real request took beside the crowd: `status`
after the idle crowd, `config.set` after the unread one. The crowd lives in
this process, which lifts its own soft limit of open files to its hard one.
"""

import json
import resource
import socket
import struct
import sys
import threading
import time


def server_pid(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.connect(path)
        credentials = client.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
        return struct.unpack("3i", credentials)[0]


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def line(command, args=None):
    request = {"id": "bench", "command": command}
    if args is not None:
        request["args"] = args
    return (json.dumps(request) + "\n").encode()


def exchange(path, request, limit=120.0):
    """Seconds until the whole reply came, and the reply."""
    started = time.monotonic()
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.settimeout(limit)
        client.connect(path)
        client.sendall(request)
        reply = b""
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            reply += chunk
    return time.monotonic() - started, reply


def open_crowd(path, count, request):
    crowd = []
    for _ in range(count):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(5.0)
        try:
            client.connect(path)
            if request:
                client.sendall(request)
        except OSError:
            client.close()
            continue
        crowd.append(client)
    return crowd


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in ("idle", "unread", "rules"):
        sys.exit(__doc__)
    path, mode, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if mode == "rules":
        for at in range(count):
            bundle_id = str(at) + "x" * (int(sys.argv[4]) - len(str(at)))
            _, reply = exchange(path, line("rules.set", {"bundle_id": bundle_id, "mode": "eco"}))
            print(reply[:200].decode(errors="replace"))
        return
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    pid = server_pid(path)
    before = resident_mib(pid)
    highest = [before]
    watching = [True]

    def watch():
        while watching[0]:
            highest[0] = max(highest[0], resident_mib(pid))
            time.sleep(0.05)

    watcher = threading.Thread(target=watch)
    watcher.start()
    request = line(sys.argv[4]) if mode == "unread" else b""
    crowd = open_crowd(path, count, request)
    if mode == "idle":
        took, reply = exchange(path, line("status"))
    else:
        took, reply = exchange(path, line("config.set", {"key": "thermalGuard", "value": True}))
    watching[0] = False
    watcher.join()
    answered = reply.startswith(b"{") and json.loads(reply).get("ok") is True
    print(f"{mode} crowd of {count} ({len(crowd)} connected), app pid {pid}")
    print(f"resident memory: {before:.1f} MiB before, {highest[0]:.1f} MiB at most")
    print(f"real request: {'answered' if answered else 'NOT answered'} in {took:.3f} s")
    for client in crowd:
        client.close()


if __name__ == "__main__":
    main()
