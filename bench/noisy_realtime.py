#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Real-time transfers over a noisy relayed line.

Runs Dorvik's command line (`dorvik receive app1` and `dorvik send`) against
stbsim through a relay that passes the bytes between two pseudo-terminals at
the pace of a 115200-baud line (11,520 bytes a second each way) and damages
them as the virtual line of the benches does: each byte is lost with the
chance --loss, else gets one bit flipped with the chance --noise, drawn from a
generator seeded per run so a run can be repeated. Connect, request,
transfer and disconnect all cross the relay.

The receiver's first application is 512 KB (8 banks), so each transfer moves
a 512 KB file. Each noisy run is set beside a clean run of the same way.

    bench/noisy_realtime.py --build build --receives 10 --sends 10
    bench/noisy_realtime.py --build build --noise 0.001 --loss 0.0005 \\
        --receives 3 --sends 2

It is not part of the test suite: each run takes about a minute.
"""

import argparse
import collections
import math
import os
import random
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

BYTES_PER_SECOND = 11520
BYTE_TIME = 1.0 / BYTES_PER_SECOND
BANK = 64 * 1024
BANKS = 64
APP1_START = 2
APP1_BANKS = 8


class Relay(threading.Thread):
    """Moves bytes between our pseudo-terminal (the tool's port) and the
    receiver's, paced and damaged. It hands bytes over about once a
    millisecond, as a USB serial adapter does, and draws the distance to the
    next damaged byte rather than a chance per byte, so it needs little of
    the machine and keeps its pace on a busy one."""

    def __init__(self, far_device, noise, loss, seed):
        super().__init__(daemon=True)
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.far = os.open(far_device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.far)
        self.noise, self.loss = noise, loss
        self.random = random.Random(seed)
        self.stopping = False
        # Per direction: chunks of bytes, each with the time its first byte
        # is due (the rest follow one byte time apart), and when the line is
        # free again.
        self.queues = {self.master: collections.deque(), self.far: collections.deque()}
        self.free = {self.master: 0.0, self.far: 0.0}
        self.lost = self.flipped = self.unheard = 0
        # Bytes that crossed so far, and the index of the next lost and the
        # next damaged one.
        self.count = 0
        self.next_loss = self.gap(loss) - 1
        self.next_flip = self.gap(noise) - 1

    def gap(self, chance):
        """Bytes up to and including the next one hit, for a chance per byte."""
        if chance <= 0:
            return 1 << 62
        return 1 + int(math.log(1.0 - self.random.random()) / math.log(1.0 - chance))

    def damage(self, data):
        """Each byte is lost with the chance self.loss, else gets one bit
        flipped with the chance self.noise."""
        start, end = self.count, self.count + len(data)
        self.count = end
        lost = set()
        while self.next_loss < end:
            lost.add(self.next_loss - start)
            self.next_loss += self.gap(self.loss)
        while self.next_flip < end:
            at = self.next_flip - start
            if at not in lost:
                data[at] ^= 1 << self.random.randrange(8)
                self.flipped += 1
            self.next_flip += self.gap(self.noise)
        self.lost += len(lost)
        if lost:
            data = bytearray(b for i, b in enumerate(data) if i not in lost)
        return data

    def take(self, source, target):
        try:
            data = bytearray(os.read(source, 4096))
        except OSError:
            return
        t = max(time.monotonic(), self.free[target])
        self.free[target] = t + len(data) * BYTE_TIME  # a lost byte took its time on the line too
        data = self.damage(data)
        if data:
            self.queues[target].append([t, data])

    def flush(self):
        now = time.monotonic()
        for fd, queue in self.queues.items():
            while queue:
                first, data = queue[0]
                due = min(len(data), int((now - first) / BYTE_TIME))
                if due <= 0:
                    break
                try:
                    written = os.write(fd, bytes(data[:due]))
                except BlockingIOError:
                    written = 0
                except OSError:
                    # Nobody at that end just now (a port being closed and
                    # opened again): the bytes are lost, as on a real line.
                    written = due
                    self.unheard += due
                if written == len(data):
                    queue.popleft()
                    continue
                queue[0] = [first + written * BYTE_TIME, data[written:]]
                break

    def run(self):
        while not self.stopping:
            now = time.monotonic()
            waits = [q[0][0] + BYTE_TIME - now for q in self.queues.values() if q]
            timeout = max(min([0.05] + waits), 0.001)
            ready, _, _ = select.select([self.master, self.far], [], [], timeout)
            if self.master in ready:
                self.take(self.master, self.far)
            if self.far in ready:
                self.take(self.far, self.master)
            self.flush()

    def close(self):
        self.stopping = True
        self.join(1)
        for fd in (self.master, self.slave, self.far):
            os.close(fd)


class Receiver:
    """stbsim with a 512 KB first application and a flash image."""

    def __init__(self, stbsim, folder, image):
        config = os.path.join(folder, "receiver.ini")
        with open(config, "w") as f:
            f.write("[Receiver]\nTotalFlashBanks=%d\nApp1Start=%d\nApp1Banks=%d\n"
                    % (BANKS, APP1_START, APP1_BANKS))
        self.image = image
        self.process = subprocess.Popen([stbsim, "--config", config, "--flash", image],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.device = self.process.stdout.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(5)


def run_dorvik(dorvik, arguments, device, limit):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    start = time.monotonic()
    try:
        done = subprocess.run([dorvik] + arguments + ["--port", device], env=env, capture_output=True,
                              text=True, timeout=limit)
        code, err = done.returncode, done.stderr
    except subprocess.TimeoutExpired as timeout:
        code, err = None, (timeout.stderr or b"").decode(errors="replace")
    return code, time.monotonic() - start, err


def transfer(args, folder, way, image, noise, loss, seed, send_file=None):
    """One receive or send; returns (exit code, seconds, stderr, result bytes)."""
    work = os.path.join(folder, "flash-%s-%d.bin" % (way, seed))
    with open(image, "rb") as f, open(work, "wb") as g:
        g.write(f.read())
    receiver = Receiver(args.stbsim, folder, work)
    relay = Relay(receiver.device, noise, loss, seed)
    relay.start()
    try:
        if way == "receive":
            out = os.path.join(folder, "received-%d.ssu" % seed)
            code, seconds, err = run_dorvik(args.dorvik, ["receive", "app1", "-o", out], relay.device, args.limit)
            result = b""
            if os.path.exists(out):
                with open(out, "rb") as f:
                    result = f.read()
                os.remove(out)
        else:
            code, seconds, err = run_dorvik(args.dorvik, ["send", send_file], relay.device, args.limit)
            time.sleep(0.5)  # the image is saved after the flash write
            with open(work, "rb") as f:
                result = f.read()
    finally:
        relay.close()
        receiver.close()
        os.remove(work)
    return code, seconds, err, result, (relay.flipped, relay.lost)


def messages_of(err):
    """The messages the run ended with, the disconnect's among them."""
    lines = [l.strip() for l in err.replace("\r", "\n").split("\n") if l.strip()]
    messages = [l for l in lines if not l.startswith("[") and not l.startswith("Received")
                and not l.startswith("Retry")]
    return " / ".join(messages) if messages else "(none)"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder")
    parser.add_argument("--noise", type=float, default=1 / 5000)
    parser.add_argument("--loss", type=float, default=1 / 10000)
    parser.add_argument("--receives", type=int, default=10)
    parser.add_argument("--sends", type=int, default=10)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--limit", type=float, default=600, help="seconds a run may take")
    args = parser.parse_args()
    args.dorvik = os.path.join(args.build, "src/dorvik/dorvik")
    args.stbsim = os.path.join(args.build, "tools/stbsim/stbsim")

    # The relay paces the line in this process: a relay that runs late puts
    # pauses on the line that the noise model does not make. Run ahead of
    # the machine's other work where allowed (the three processes together
    # use little of a core).
    try:
        os.nice(-10)
    except OSError:
        print("note: running at normal priority; a busy machine may add pauses to the line")

    folder = tempfile.mkdtemp(prefix="noisy-realtime-")
    rng = random.Random(4242)
    image_a = os.path.join(folder, "a.bin")
    image_b = os.path.join(folder, "b.bin")
    for path in (image_a, image_b):
        with open(path, "wb") as f:
            f.write(rng.randbytes(BANKS * BANK))
    region = slice(APP1_START * BANK, (APP1_START + APP1_BANKS) * BANK)
    after_send = bytearray(open(image_a, "rb").read())
    after_send[region] = open(image_b, "rb").read()[region]
    after_send = bytes(after_send)

    # Clean runs: the reference file of each way and its time.
    code, clean_receive, err, reference, _ = transfer(args, folder, "receive", image_a, 0, 0, 0)
    if code != 0:
        sys.exit("clean receive failed: " + err)
    code, _, err, file_b, _ = transfer(args, folder, "receive", image_b, 0, 0, 10000)
    send_file = os.path.join(folder, "b.ssu")
    with open(send_file, "wb") as f:
        f.write(file_b)
    code, clean_send, err, flash, _ = transfer(args, folder, "send", image_a, 0, 0, 0, send_file)
    if code != 0 or flash != after_send:
        sys.exit("clean send failed: " + err)
    print("clean: receive %.1f s, send %.1f s (512 KB, request to disconnect)" % (clean_receive, clean_send))
    print("line: bit flipped 1/%.0f, byte lost 1/%.0f" % (1 / args.noise if args.noise else 0,
                                                        1 / args.loss if args.loss else 0))
    sys.stdout.flush()

    for way, runs, clean in (("receive", args.receives, clean_receive), ("send", args.sends, clean_send)):
        delivered = within = 0
        longest = 0.0
        for seed in range(args.first_seed, args.first_seed + runs):
            code, seconds, err, result, (flipped, lost) = transfer(
                args, folder, way, image_a, args.noise, args.loss, seed, send_file)
            right = result == (reference if way == "receive" else after_send)
            retries = err.count("Retry ")
            if code == 0 and right:
                verdict = "delivered"
                delivered += 1
                within += seconds <= 1.5 * clean
            elif code == 0:
                verdict = "WRONG BYTES reported as done"
            elif code is None:
                verdict = "NO END within %.0f s" % args.limit
            else:
                verdict = "ended: " + messages_of(err)
            longest = max(longest, seconds)
            print("%-7s seed %3d: %-40s %6.1f s  %.2fx  retries %3d  (%d flipped, %d lost)"
                  % (way, seed, verdict, seconds, seconds / clean, retries, flipped, lost))
            sys.stdout.flush()
        if runs:
            print("%-7s: %d of %d delivered, %d within 1.5x clean, longest %.1f s"
                  % (way, delivered, runs, within, longest))
            sys.stdout.flush()
    shutil.rmtree(folder)


if __name__ == "__main__":
    main()
