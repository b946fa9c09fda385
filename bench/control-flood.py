#!/usr/bin/env python3
"""Figures for the control socket under a crowd of local clients.

Run against an app that serves SOCKET (its own HOME, QVN_CONFIG_DIR and
platform root, started under `prlimit --nofile=...` as wanted):

    bench/control-flood.py SOCKET idle N       # N clients that send nothing
    bench/control-flood.py SOCKET unread N CMD # N clients that send CMD and never read
    bench/control-flood.py SOCKET rules N BYTES # first: N eco rules whose ids are BYTES long
    bench/control-flood.py SOCKET mixed SECONDS [KIND=N ...]

The first two print the app's resident memory before and at its highest
while the crowd is there, and how long a real request took beside the
crowd: `status` after the idle crowd, `config.set` after the unread one.

`mixed` runs, for SECONDS, crowds of these kinds together (none by default):
  idle=N      connections that send nothing, opened again once closed
  flood=N     connections that each send a short `status` and never read the
              reply, then connect again once the app has closed them
  trickle=N   connections that send a byte every 100 ms and never a newline
  large=N     connections that send a request line of a megabyte and never
              read the reply
  slow=N      clients that send `rules.list` (see `rules`) and read the reply
              at RATE bytes a second (slowrate=RATE, 655360 by default)
and meanwhile asks `status` and then `app.reopen` (what a second start
sends), one after the other, as a well-behaved client does. It prints the
slowest and the median of those answers, the ones that got none within 30 s,
and how many slow readers took their whole reply.

The `mixed` crowds live in a process of their own; the others in this one.
Each lifts its own soft limit of open files to its hard one.
"""

import json
import multiprocessing
import resource
import select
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


class Crowd:
    """Every crowd connection on one poll set, in a thread of its own."""

    REQUESTS = {
        "idle": b"",
        "trickle": b"",
        "flood": b'{"command":"status"}\n',
        "large": b'{"id":"' + b"x" * (1000 * 1000) + b'","command":"nope"}\n',
        "slow": b'{"command":"rules.list"}\n',
    }
    HANGUP = select.POLLRDHUP | select.POLLHUP | select.POLLERR

    def __init__(self, path, kinds, slow, rate, seconds):
        self.path = path
        self.kinds = kinds
        self.slow = slow
        self.rate = rate
        self.end = time.monotonic() + seconds
        self.poll = select.poll()
        self.clients = {}
        self.slow_whole = 0
        self.slow_cut = 0

    def open(self, kind):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.setblocking(False)
        try:
            client.connect(self.path)
        except BlockingIOError:
            pass
        except OSError:
            client.close()
            return
        now = time.monotonic()
        self.clients[client.fileno()] = {
            "socket": client, "kind": kind, "out": self.REQUESTS[kind], "got": 0, "last": b"", "next": now,
            "started": now}
        self.watch(self.clients[client.fileno()])

    # The slow readers are looked at on their own clock, not watched.
    def watch(self, state):
        fd = state["socket"].fileno()
        if state["kind"] == "slow" and not state["out"]:
            self.poll.unregister(fd)
            return
        self.poll.register(fd, (select.POLLOUT if state["out"] else 0) | select.POLLRDHUP)

    def close(self, state):
        fd = state["socket"].fileno()
        if state["kind"] != "slow" or state["out"]:
            self.poll.unregister(fd)
        del self.clients[fd]
        state["socket"].close()
        if state["kind"] != "slow":
            self.open(state["kind"])

    def send(self, state, events):
        if events & self.HANGUP and state["kind"] != "slow":
            return self.close(state)
        try:
            sent = state["socket"].send(state["out"][:65536])
        except BlockingIOError:
            return
        except OSError:
            self.slow_cut += state["kind"] == "slow"
            return self.close(state)
        state["out"] = state["out"][sent:]
        if not state["out"]:
            self.watch(state)

    def read_slowly(self, state, now):
        if now < state["next"]:
            return
        try:
            chunk = state["socket"].recv(max(1, int(self.rate / 10)))
        except BlockingIOError:
            state["next"] = now + 0.01
            return
        except OSError:
            chunk = b""
        if not chunk:
            # A whole reply ends its line.
            if state["last"] == b"\n":
                self.slow_whole += 1
            else:
                self.slow_cut += 1
            return self.close(state)
        state["got"] += len(chunk)
        state["last"] = chunk[-1:]
        state["next"] = state["started"] + state["got"] / self.rate

    def run(self, results):
        resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
        for kind, count in self.kinds.items():
            for _ in range(count):
                self.open(kind)
        # The slow readers come once the others are there.
        slow_at = time.monotonic() + 1.0
        while time.monotonic() < self.end:
            if self.slow and time.monotonic() >= slow_at:
                for _ in range(self.slow):
                    self.open("slow")
                self.slow = 0
            for fd, events in self.poll.poll(20):
                if fd in self.clients:
                    self.send(self.clients[fd], events)
            now = time.monotonic()
            for state in list(self.clients.values()):
                if state["kind"] == "trickle" and now >= state["next"]:
                    state["next"] = now + 0.1
                    try:
                        state["socket"].send(b"x")
                    except BlockingIOError:
                        pass
                    except OSError:
                        self.close(state)
                elif state["kind"] == "slow" and not state["out"]:
                    self.read_slowly(state, now)
        unfinished = sum(1 for state in self.clients.values() if state["kind"] == "slow")
        results.put((self.slow_whole, self.slow_cut, unfinished))


def mixed(path, seconds, arguments):
    kinds = {}
    rate = 655360
    for argument in arguments:
        name, value = argument.split("=")
        if name == "slowrate":
            rate = int(value)
        else:
            kinds[name] = int(value)
    slow = kinds.pop("slow", 0)
    # In a process of its own, as the clients it stands for are: it neither
    # holds up the requests timed here nor shares their turns.
    results = multiprocessing.Queue()
    crowd = multiprocessing.Process(target=Crowd(path, kinds, slow, rate, seconds + 1.0).run, args=(results,))
    crowd.start()
    time.sleep(1.0)
    times = {"status": [], "app.reopen": []}
    missed = {"status": 0, "app.reopen": 0}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for command in times:
            try:
                took, reply = exchange(path, line(command), limit=30.0)
                answered = reply.startswith(b"{") and json.loads(reply).get("ok") is True
            except OSError:
                answered = False
            if answered:
                times[command].append(took)
            else:
                missed[command] += 1
    slow_whole, slow_cut, slow_unfinished = results.get()
    crowd.join()
    print(f"mixed crowd for {seconds} s: {kinds}, {slow} slow readers at {rate} B/s")
    for command, took in times.items():
        took.sort()
        median = took[len(took) // 2] if took else float("nan")
        slowest = took[-1] if took else float("nan")
        print(f"{command}: {len(took)} answered, {missed[command]} not; median {median:.3f} s, slowest {slowest:.3f} s")
    if slow:
        print(f"slow readers: {slow_whole} of {slow} took their whole reply, {slow_cut} were cut off, "
              f"{slow_unfinished} still reading")


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in ("idle", "unread", "rules", "mixed"):
        sys.exit(__doc__)
    path, mode, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if mode == "mixed":
        return mixed(path, count, sys.argv[4:])
    if mode == "rules":
        for at in range(count):
            bundle_id = str(at) + "x" * (int(sys.argv[4]) - len(str(at)))
            _, reply = exchange(path, line("rules.set", {"bundle_id": bundle_id, "mode": "eco"}))
            print(reply[:200].decode(errors="replace"))
        return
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
