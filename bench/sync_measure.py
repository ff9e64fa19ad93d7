#!/usr/bin/python3
# Picture against sound, measured from outside as a viewer meets them:
#   bench/sync_measure.py [options] desktop|wine|command
# One ffmpeg records, on one clock, the picture on a private Xvfb (x11grab, each grab stamped
# with the wall clock when ffmpeg got it) and what a private PulseAudio null sink plays (its
# monitor). The sound is placed on the sink's own timeline by BUILD/sync_marker, which plays a
# faint marker every second into the same sink and logs when each played there; the monitor's
# own stamps run late by part of the sink's buffer (--monitor-stamps uses them all the same).
# Each picture on screen is matched to tiva-capture's frames (frame k is the picture at music
# time k/60 s) and the sound to the music file, so:
#   offset(m) = when the picture for music time m appears  -  when the sound of m leaves the server
# positive = picture late. A picture "appears" halfway between the last grab without it and
# the first with it. What a viewer sees adds the time until the next frame is shown.
# Also given: the offset "at the clock's reading", taking the moment the previous picture
# appeared for the moment the frame read its clock (a program that draws frame after frame
# starts the next one as it shows the last): the clock's own error, without the drawing time,
# which on a loaded machine under llvmpipe is most of the first figure.
# Programs of ours also log each position they read (TIVA_CLOCK_LOG, a file in the run's
# folder): "the clock against the sound" is then that position less the music the server
# played at the same wall-clock time, the picture path left out entirely, and the frames'
# look-ahead is given beside it.
# Checks of the measure itself: `check-grab` (x11grab's stamps against a window mapped and
# unmapped at logged times), `check-sound` (a second stream's markers against its own
# timeline), `--loopback` (a known delay on the sound's side).
#
# Targets (started after the recording, ended after it, each in a process group of its own):
#   desktop   BUILD/tiva --window, run from BUILD (where data/ is)
#   wine      tiva.exe --window under Wine (--exe, default build-mingw/tiva.exe with
#             data/ beside it or in the current folder), in a private prefix (--wine-prefix)
#   command   --command 'SHELL COMMAND': any program that shows the picture on $DISPLAY and
#             plays to $PULSE_SERVER. The picture is the 640x480 area at --picture X,Y inside
#             the window named --window-name (default TIVA), or at --region X,Y on the screen.
# Every target gets DISPLAY (a private Xvfb of --screen), PULSE_SERVER (a private PulseAudio
# with a null sink "nul") and, with --latency N, PULSE_LATENCY_MSEC=N.
# From Python (the browser pages do this), import this file and call
#   measure(target, build, latency=None, seconds=35.0, skip=4.0, load=0, loopback=False,
#           screen="800x600x24", monitor_stamps=False)  -> a dict of figures (also printed)
# where build is the desktop build folder (tiva-capture, sync_marker and data/), and
# target has: name; start(env) (env: os.environ plus the variables above; start the program
# in a process group of its own); picture() -> (x, y) of the 640x480 picture on the screen,
# (optionally) host_path(path) -> the path as the program names it, to log its clock there;
# or None while it is not there yet (called every 0.1 s for up to 120 s); stop() (may be
# called twice). CommandTarget (below) is one for a program started by a command.
#
# Options: --latency default,20,100,200 (PULSE_LATENCY_MSEC for the target, "default" leaves
# it unset); --runs N per latency; --seconds S recorded (default 35); --skip S (music seconds
# left out at the start, default 4: the intro opens on still pictures); --load N busy loops
# (sh -c 'while :; do :; done') during each run; --loopback: the sink's sound also goes
# through module-loopback latency_msec=100 into a second null sink, recorded too: the
# measure's check on a known delay; --awake: a reader on the sink's monitor from the server's
# start keeps the null sink from rendering 2 s ahead, so a stream plays as soon as it starts,
# as on a sound card (see SoundServer); --json FILE: every run's figures.
# Also printed per run: the silence gaps in the sound the server played (runs of digital
# silence of 5 ms or more inside the music, less the music's own).
#
# Needs: ffmpeg, Xvfb, xdotool, xwininfo, pulseaudio, python3-numpy; tiva-capture and
# sync_marker in BUILD (the reference frames are rendered once per build and kept in
# BUILD/sync-reference/).
import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "web"))
import browser  # noqa: E402  the private sound server, shared with the page's tests

FPS = 60                  # tiva-capture's frames per second for the reference
SMALL = (160, 120)        # pictures are compared at this size, grey
PICTURE = (640, 480)
RATE = 44100              # the recording's sample rate
GRAB_FPS = 60             # x11grab's grabs per second
CHUNK = 8192              # samples per sound match (186 ms)
CHUNK_STEP = 2205         # one match every 50 ms
MAX_START_S = 30          # the music is at most this far on when the recording starts
SHORT_CHUNK = 2048        # samples per match (46 ms) where the longer ones find nothing
SEARCH = 22050            # a match looks this far (0.5 s) either side of the previous one
MIN_SOUND_CORR = 0.8      # a chunk matches the music above this normalised correlation
MIN_PICTURE_CORR = 0.9    # a picture matches a reference frame above this
MIN_PICTURE_MARGIN = 0.01 # ... and stands above the frames 3 either side by this much
GAP_MIN = 220             # samples of digital silence (5 ms) that count as a gap
# bench/sync_marker.cpp's marker: MARKER_FRAMES of a pseudo-random +-MARKER_LEVEL sequence
# every MARKER_EVERY frames of its stream
MARKER_EVERY = 44100
MARKER_FRAMES = 2048
MARKER_LEVEL = 1000
MARKER_SEARCH_S = 0.15    # a marker is looked for this far either side of the monitor's stamp
MARKER_MIN_SCORE = 8.0    # ... and taken where its correlation stands this far above the rest
LOOPBACK_SETTLE_S = 15   # s the loopback is left to settle before a run
GRAB_CHECK_SWITCHES = 40  # root-window switches timed by --check-grab
PICTURE_SEARCH = 0.6      # s either side of the sound's music time where its frame is looked for


def fail(message):
    raise SystemExit("sync_measure: " + message)


def program(name, package):
    path = shutil.which(name)
    if not path:
        fail("%s not found (apt-get install %s)" % (name, package))
    return path


def end_group(process, timeout=10):
    """Ends a process started with start_new_session=True, and everything it started."""
    if process is None or process.poll() is not None:
        return
    for sig, wait in ((signal.SIGTERM, timeout), (signal.SIGKILL, 10)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(wait)
            return
        except subprocess.TimeoutExpired:
            pass


# ---------------------------------------------------------------------------------------
# The private display and sound server

class Display:
    def __init__(self, screen):
        program("Xvfb", "xvfb")
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-noreset",
             "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            while not number.endswith(b"\n"):
                byte = f.read(1)
                if not byte:
                    fail("Xvfb did not start")
                number += byte
        self.name = ":" + number.decode().strip()

    def close(self):
        end_group(self.process)


class SoundServer(browser.SoundServer):
    """The private PulseAudio with its null sink "nul" at the music's rate, logging; with
    loopback, also "late", fed from nul's monitor through module-loopback latency_msec=100.
    With awake, a reader of nul's monitor asks for 10 ms from the start: a null sink left
    alone renders 2 s ahead at a time and, when a stream joins, rewinds only as far as the
    stream's latency, so the stream waits up to 2 s before it plays (a sound card rewinds
    or starts at once). A program that asks the server where its sound is does not mind;
    one that counts time from its own start (Wine) does."""

    def __init__(self, loopback=False, awake=False):
        extra = ("load-module module-null-sink sink_name=late rate=%d\n"
                 "load-module module-loopback source=nul.monitor sink=late "
                 "latency_msec=100 log_interval=2\n" % RATE) if loopback else ""
        self.reader = None
        try:
            super().__init__(rate=RATE, extra=extra, log=True)
        except SystemExit as e:
            fail(str(e))
        if awake:
            env = dict(os.environ, PULSE_SERVER=self.server)
            env.pop("PULSE_LATENCY_MSEC", None)
            self.reader = subprocess.Popen(
                [program("parec", "pulseaudio-utils"), "-d", "nul.monitor", "--raw",
                 "--latency-msec=10"], env=env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            time.sleep(2.5)  # the block rendered before the reader came
        if loopback:
            # module-loopback starts some ms off its latency and steers towards it: measured
            # here, 106 ms at 5 s, 100.4 ms from about 30 s on
            time.sleep(LOOPBACK_SETTLE_S)

    def loopback_reported(self):
        """The end-to-end latencies (ms) module-loopback has logged so far."""
        values = []
        try:
            with open(os.path.join(self.dir, "log"), errors="replace") as f:
                for line in f:
                    if "End-to-end latency:" in line:
                        values.append(float(line.split(":")[-1].split()[0]))
        except OSError:
            pass
        return values

    def close(self):
        end_group(self.reader)
        super().close()

    def sink_inputs(self):
        """pactl's view of the streams playing: each one's buffer and sink latency."""
        out = subprocess.run(["pactl", "--server", self.server, "list", "sink-inputs"],
                             capture_output=True, text=True).stdout
        return [line.strip() for line in out.splitlines()
                if "Latency" in line or "application.name" in line]



# ---------------------------------------------------------------------------------------
# Targets

def window_geometry(name, display=None):
    """(x, y, width, height) on the screen of the visible window named `name`, or None."""
    env = dict(os.environ, DISPLAY=display) if display else None
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                         capture_output=True, text=True, env=env).stdout.split()
    if not ids:
        return None
    info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True,
                          env=env).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return tuple(int(values[key]) for key in ("Absolute upper-left X",
                                                  "Absolute upper-left Y", "Width", "Height"))
    except (KeyError, ValueError):
        return None


def window_picture(name, inside=(0, 0), display=None):
    """The screen position of the picture at `inside` in the visible window named `name`."""
    geometry = window_geometry(name, display)
    return (geometry[0] + inside[0], geometry[1] + inside[1]) if geometry else None


class CommandTarget:
    # a file of the host as the target names it
    host_path = staticmethod(lambda path: path)

    def __init__(self, name, command, cwd=None, window_name="TIVA", inside=(0, 0), region=None):
        self.name = name
        self.command = command
        self.cwd = cwd
        self.window_name = window_name
        self.inside = inside
        self.region = region
        self.process = None
        self.display = None
        self.log = None

    def start(self, env):
        self.display = env["DISPLAY"]
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(self.command, shell=isinstance(self.command, str),
                                        cwd=self.cwd, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def picture(self):
        if self.process.poll() is not None:
            self.log.seek(0)
            fail("%s ended (status %s) before its picture showed:\n%s" % (
                self.name, self.process.returncode, self.log.read().decode(errors="replace")))
        if self.region:
            return self.region
        return window_picture(self.window_name, self.inside, self.display)

    def stop(self):
        end_group(self.process)


def desktop_target(build):
    return CommandTarget("desktop", [os.path.join(build, "tiva"), "--window"], cwd=build)


class WineTarget(CommandTarget):
    def __init__(self, exe, prefix):
        folder = os.path.dirname(os.path.abspath(exe))
        super().__init__("wine", ["wine", os.path.abspath(exe), "--window"], cwd=folder)
        self.prefix = prefix
        self.inside = None

    # Wine's drive Z: is the host's root
    host_path = staticmethod(lambda path: "Z:" + path.replace("/", "\\"))

    def start(self, env):
        env = dict(env, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        if not os.path.isdir(os.path.join(self.prefix, "drive_c")):
            subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
        super().start(env)

    def picture(self):
        # Wine draws the window's frame itself: the picture is the 640x480 client area,
        # found from the window's size (its frame is as wide left, right and below)
        where = super().picture() if self.region else None
        if where:
            return where
        if self.process.poll() is not None:
            return super().picture()
        geometry = window_geometry("TIVA", self.display)
        if not geometry:
            return None
        x, y, w, h = geometry
        if w < PICTURE[0] or h < PICTURE[1]:
            return None
        border = (w - PICTURE[0]) // 2
        return (x + border, y + h - PICTURE[1] - border)


# ---------------------------------------------------------------------------------------
# Reference frames and music

def run_ffmpeg(args, **kw):
    return subprocess.run([program("ffmpeg", "ffmpeg"), "-nostdin", "-v", "error"] + args,
                          check=True, **kw)


def reference_frames(build, display, first, end):
    """Grey SMALL pictures of tiva-capture's frames first..end-1 (frame k at k/60 s), kept in
    BUILD/sync-reference/ for the build's tiva-capture."""
    capture = os.path.join(build, "tiva-capture")
    if not os.path.exists(capture):
        fail("%s missing: cmake --build %s --target tiva-capture" % (capture, build))
    folder = os.path.join(build, "sync-reference")
    os.makedirs(folder, exist_ok=True)
    stamp = int(os.path.getmtime(capture))
    path = os.path.join(folder, "frames-%d-%d-%d.gray" % (stamp, first, end))
    if not os.path.exists(path):
        for old in os.listdir(folder):
            if not old.startswith("frames-%d-" % stamp):
                try:
                    os.unlink(os.path.join(folder, old))
                except FileNotFoundError:  # another run of the measure was first
                    pass
        part = "%s.%d.part" % (path, os.getpid())  # runs started together render apart
        work = tempfile.mkdtemp(prefix="tiva-sync-ref-")
        try:
            fifo = os.path.join(work, "ref.y4m")
            os.mkfifo(fifo)
            print("rendering the reference frames %d..%d (once per build)" % (first, end - 1),
                  file=sys.stderr)
            scale = subprocess.Popen(
                [program("ffmpeg", "ffmpeg"), "-nostdin", "-v", "error", "-i", fifo, "-vf",
                 "scale=%d:%d:flags=area,format=gray" % SMALL, "-f", "rawvideo",
                 part])
            subprocess.run([capture, "--fps", str(FPS), "--from", "%.6f" % (first / FPS), "--to",
                            "%.6f" % (end / FPS), "--out", fifo, "-display", display],
                           cwd=build, check=True, stderr=subprocess.DEVNULL)
            if scale.wait() != 0:
                fail("ffmpeg could not scale the reference frames")
            os.rename(part, path)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    frames = np.fromfile(path, dtype=np.uint8).reshape(-1, SMALL[1] * SMALL[0])
    return normalised(frames)


def normalised(frames):
    """Each picture less its mean, at unit length: compared by correlation, so a difference
    of levels between the two grey conversions does not matter."""
    f = frames.astype(np.float32)
    f -= f.mean(axis=1, keepdims=True)
    norm = np.linalg.norm(f, axis=1, keepdims=True)
    flat = norm[:, 0] < 1e-3 * SMALL[0] * SMALL[1]
    norm[norm == 0] = 1
    f /= norm
    f[flat] = 0  # a flat picture (a flash, black) matches nothing
    return f


def music_samples(music_path):
    raw = run_ffmpeg(["-i", music_path, "-ac", "1", "-ar", str(RATE), "-f", "f32le", "-"],
                     capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.float32)


def marker_samples():
    """bench/sync_marker.cpp's marker, as floats."""
    state, out = 0x1234567, []
    for _ in range(MARKER_FRAMES):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        out.append(MARKER_LEVEL if state >> 31 else -MARKER_LEVEL)
    return np.array(out, dtype=np.float32) / 32768.0


def start_marker(build, env, markers_path, phase=0):
    """BUILD/sync_marker playing into env's PULSE_SERVER, logging to markers_path, its
    markers `phase` frames into each second of its stream."""
    marker_program = os.path.join(build, "sync_marker")
    if not os.path.exists(marker_program):
        fail("%s missing: cmake --build %s --target sync_marker" % (marker_program, build))
    return subprocess.Popen([marker_program, markers_path, str(phase)], env=env,
                            stdin=subprocess.DEVNULL, start_new_session=True)


def place_on_sink_timeline(stereo, t0, markers_path):
    """The time of the recording's sample 0 on the sink's own timeline, from sync_marker's
    markers found in it (each is then taken out of the recording), or None with fewer than 5
    markers found. Also the 10th and 90th percentiles of the markers' single placements (s)
    and their count. t0 is the monitor's stamp, which places each marker to within tens of ms.
    Found by correlation of first differences: the music's energy is mostly low, the marker's
    white, so the marker stands out at -30 dBFS under loud music."""
    try:
        rows = np.loadtxt(markers_path, ndmin=2)
    except (OSError, ValueError):
        return None
    if len(rows) == 0:
        return None
    marker = marker_samples()
    dm = np.diff(marker)
    mono = stereo.mean(axis=1)
    search = int(MARKER_SEARCH_S * RATE)
    placed = []
    for _, wall in rows:
        guess = int(round((wall - t0) * RATE))
        lo, hi = guess - search, guess + search + MARKER_FRAMES
        if lo < 0 or hi > len(mono):
            continue
        score = correlate(np.diff(mono[lo:hi]), dm)
        k = int(np.argmax(score))
        rest = np.delete(np.abs(score), np.arange(max(k - 8, 0), min(k + 9, len(score))))
        if score[k] < MARKER_MIN_SCORE * np.median(rest) * 1.4826 + 1e-9:
            continue
        at = lo + k
        stereo[at:at + MARKER_FRAMES] -= marker[:, None]
        placed.append(wall - at / RATE)
    if len(placed) < 5:
        return None
    placed = np.array(placed)
    return float(np.median(placed)), float(np.percentile(placed, 10)), \
        float(np.percentile(placed, 90)), len(placed)


# ---------------------------------------------------------------------------------------
# Recording

def start_recording(folder, display, region, server, loopback):
    args = [program("ffmpeg", "ffmpeg"), "-nostdin", "-v", "error", "-y",
            "-thread_queue_size", "1024", "-f", "x11grab", "-framerate", str(GRAB_FPS),
            "-video_size", "%dx%d" % PICTURE, "-draw_mouse", "0",
            "-use_wallclock_as_timestamps", "1", "-i", "%s+%d,%d" % (display, region[0], region[1]),
            "-thread_queue_size", "1024", "-f", "pulse", "-sample_rate", str(RATE),
            "-channels", "2", "-i", "nul.monitor"]
    if loopback:
        args += ["-thread_queue_size", "1024", "-f", "pulse", "-sample_rate", str(RATE),
                 "-channels", "2", "-i", "late.monitor"]
    args += ["-copyts",
             "-map", "0:v", "-vf", "scale=%d:%d:flags=area,format=gray" % SMALL,
             "-fps_mode", "passthrough", "-enc_time_base:v", "1:1000000", "-c:v", "rawvideo",
             "-f", "nut", os.path.join(folder, "picture.nut"),
             "-map", "1:a", "-c:a", "pcm_s16le", "-f", "nut", os.path.join(folder, "sound.nut")]
    if loopback:
        args += ["-map", "2:a", "-c:a", "pcm_s16le", "-f", "nut",
                 os.path.join(folder, "late.nut")]
    env = dict(os.environ, PULSE_SERVER=server)
    env.pop("PULSE_LATENCY_MSEC", None)
    return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, start_new_session=True)


def stop_recording(process):
    process.send_signal(signal.SIGINT)
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        end_group(process)
        fail("ffmpeg did not stop")


def packets(path):
    """(pts in s, size in bytes) of each packet of the file's one stream."""
    out = subprocess.run([program("ffprobe", "ffmpeg"), "-v", "error", "-show_entries",
                          "packet=pts_time,size", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    rows = [line.split(",") for line in out.split()]
    return np.array([float(r[0]) for r in rows]), np.array([int(r[1]) for r in rows])


def read_pictures(path):
    times, sizes = packets(path)
    raw = run_ffmpeg(["-i", path, "-c", "copy", "-f", "rawvideo", "-"],
                     capture_output=True).stdout
    frames = np.frombuffer(raw, dtype=np.uint8).reshape(-1, SMALL[1] * SMALL[0])
    n = min(len(frames), len(times))
    return times[:n], frames[:n]


def read_sound(path):
    """Mono samples and the time of sample 0; the packets' stamps, against a steady rate,
    are checked for breaks (lost recording)."""
    times, sizes = packets(path)
    raw = run_ffmpeg(["-i", path, "-c", "copy", "-f", "s16le", "-"],
                     capture_output=True).stdout
    stereo = np.frombuffer(raw, dtype=np.int16).reshape(-1, 2).astype(np.float32) / 32768.0
    starts = np.concatenate([[0], np.cumsum(sizes // 4)[:-1]])
    t0s = times - starts / RATE
    t0 = float(np.median(t0s))
    jitter = float(np.percentile(np.abs(t0s - t0), 95))
    return stereo, t0, jitter


# ---------------------------------------------------------------------------------------
# Analysis

def correlate(a, b):
    """Cross-correlation of b against every shift of a (len(a) >= len(b)), by FFT."""
    n = 1
    while n < len(a) + len(b):
        n *= 2
    fa = np.fft.rfft(a, n)
    fb = np.fft.rfft(b, n)
    return np.fft.irfft(fa * np.conj(fb), n)[:len(a) - len(b) + 1]


def sound_map(mono, music, chunk=CHUNK, step=CHUNK_STEP):
    """Pairs (sample of the recording, sample of the music) at the centres of the chunks that
    match the music, searched near the previous match (a gap moves the music on)."""
    loud = np.nonzero(np.abs(mono) > 1e-2)[0]
    if len(loud) == 0:
        return None
    # first, where the recording is in the music: pieces of 2 s against the whole music, the
    # lag most agree on (a piece with a gap in it may match nowhere)
    lags = []
    for start in range(loud[0] + RATE // 2, len(mono) - 2 * RATE, 5 * RATE):
        piece = mono[start:start + 2 * RATE]
        if float(np.dot(piece, piece)) < 1e-2:
            continue
        # the recording starts once the picture shows, soon after the music: the music is
        # looked for only there, as its bars repeat
        lo = max(0, start - RATE)
        hi = min(len(music), start + MAX_START_S * RATE + len(piece))
        if hi - lo < len(piece):
            continue
        lags.append(lo + int(np.argmax(correlate(music[lo:hi], piece))) - start)
        if len(lags) >= 5:
            break
    if not lags:
        return None
    values, counts = np.unique(np.round(np.array(lags) / (RATE // 20)), return_counts=True)
    lag = int(np.median([x for x in lags
                         if round(x / (RATE // 20)) == values[np.argmax(counts)]]))
    rec, mus, quality = [], [], []
    misses = 0
    for c in range(0, len(mono) - chunk, step):
        piece = mono[c:c + chunk]
        if float(np.dot(piece, piece)) < 1e-3 * chunk / CHUNK:
            continue
        lo = max(0, c + lag - SEARCH)
        hi = min(len(music), c + lag + SEARCH + chunk)
        if hi - lo < chunk:
            continue
        segment = music[lo:hi]
        cc = correlate(segment, piece)
        # normalised by the energy of each music window
        csum = np.concatenate([[0.0], np.cumsum(segment.astype(np.float64) ** 2)])
        window_energy = csum[chunk:] - csum[:-chunk]
        score = cc / np.sqrt(np.maximum(window_energy, 1e-12) * float(np.dot(piece, piece)))
        best = int(np.argmax(score))
        if score[best] < MIN_SOUND_CORR:
            misses += 1
            if misses >= 10 and rec:  # lost: look around the last match's lag afresh
                lag = int(mus[-1] - rec[-1])
            continue
        misses = 0
        shift = 0.0
        if 0 < best < len(cc) - 1:  # the peak between samples, by a parabola
            y0, y1, y2 = cc[best - 1], cc[best], cc[best + 1]
            denom = y0 - 2 * y1 + y2
            if denom < 0:
                shift = 0.5 * (y0 - y2) / denom
        lag = lo + best - c
        rec.append(c + chunk / 2)
        mus.append(lo + best + shift + chunk / 2)
        quality.append(float(score[best]))
    if len(rec) < 10:
        return None
    return np.array(rec), np.array(mus), np.array(quality)


def silence_gaps(samples):
    """Total length (s) and count of runs of at least GAP_MIN samples of digital silence."""
    silent = np.all(np.abs(samples) < 1.5 / 32768.0, axis=1) if samples.ndim == 2 else \
        np.abs(samples) < 1.5 / 32768.0
    edges = np.diff(np.concatenate([[0], silent.astype(np.int8), [0]]))
    starts = np.nonzero(edges == 1)[0]
    ends = np.nonzero(edges == -1)[0]
    lengths = ends - starts
    long_runs = lengths[lengths >= GAP_MIN]
    return float(long_runs.sum()) / RATE, int(len(long_runs))


def sound_leaves(smap, t0):
    """A function: music time (s) -> when that sound left the server (wall clock s), or nan
    where the matches around it are missing or far apart."""
    rec, mus, _ = smap
    order = np.argsort(mus)
    rec, mus = rec[order], mus[order]

    def leaves(m):
        m = np.asarray(m) * RATE
        i = np.searchsorted(mus, m)
        ok = (i > 0) & (i < len(mus))
        i = np.clip(i, 1, len(mus) - 1)
        close = (mus[i] - mus[i - 1]) < 0.3 * RATE
        frac = (m - mus[i - 1]) / np.maximum(mus[i] - mus[i - 1], 1e-9)
        r = rec[i - 1] + frac * (rec[i] - rec[i - 1])
        return np.where(ok & close, t0 + r / RATE, np.nan)
    return leaves


def music_at(smap, t0):
    """Wall clock s -> the music time (s) of the sound leaving the server then."""
    rec, mus, _ = smap
    return lambda t: np.interp((np.asarray(t) - t0) * RATE, rec, mus) / RATE


def picture_offsets(times, frames, refs, ref_first, leaves, now_music):
    """Per new picture on screen: (appearance time, its music time, offset in s, offset at
    the clock's reading in s). A program that draws frame after frame reads its clock as it
    starts a frame, right after it showed the one before: the time the previous picture
    appeared stands for that reading, and the second offset is the clock's own error, with
    the time the frame took to draw left out."""
    pics = normalised(frames)
    raw = frames.astype(np.int16)
    changed = np.concatenate([[True], np.abs(raw[1:] - raw[:-1]).max(axis=1) > 24])
    results = []
    previous_shown = None
    for i in np.nonzero(changed)[0]:
        before, previous_shown = previous_shown, (
            times[i] - (times[i] - times[i - 1]) / 2 if i > 0 else None)
        if i == 0 or before is None or not np.any(pics[i]):
            continue
        guess = float(now_music(times[i]))
        lo = int((guess - PICTURE_SEARCH) * FPS) - ref_first
        hi = int((guess + PICTURE_SEARCH) * FPS) - ref_first
        lo, hi = max(lo, 3), min(hi, len(refs) - 3)
        if hi - lo < 8:
            continue
        score = refs[lo - 3:hi + 3] @ pics[i]
        k = int(np.argmax(score[3:-3])) + 3
        best = score[k]
        if best < MIN_PICTURE_CORR or best - max(score[k - 3], score[k + 3]) < MIN_PICTURE_MARGIN:
            continue
        frame = lo - 3 + k + ref_first
        m = frame / FPS
        shown = times[i] - (times[i] - times[i - 1]) / 2
        sound = float(leaves(m))
        if np.isnan(sound):
            continue
        results.append((shown, m, shown - sound, before - sound))
    return np.array(results).reshape(-1, 4)


def clock_against_sound(path, smap, t0, skip):
    """From the target's log of its position reads (wall-clock ns, the sound heard in ms, the
    frames' look-ahead in ms): per read inside the recorded music, how far the sound the
    server played then is beyond the position (ms, positive = the clock behind, the
    picture late), and the look-ahead. None without a log."""
    try:
        rows = np.loadtxt(path, ndmin=2)
    except (OSError, ValueError):
        return None
    if rows.size == 0 or rows.shape[1] < 3:
        return None
    rec, mus, _ = smap
    wall = rows[:, 0] / 1e9
    at = (wall - t0) * RATE
    inside = (at >= rec.min()) & (at <= rec.max()) & (rows[:, 1] >= skip * 1000)
    if inside.sum() < 10:
        return None
    played_ms = np.interp(at[inside], rec, mus) / RATE * 1000
    return played_ms - rows[inside, 1], rows[inside, 2]


# ---------------------------------------------------------------------------------------
# One run

def busy_loops(count):
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
            for _ in range(count)]


def analyse(work, info, refs, ref_first, music, skip, loopback):
    """The figures of one recording in folder work: (result dict, per-picture offsets)."""
    stereo, t0, jitter = read_sound(os.path.join(work, "sound.nut"))
    monitor_t0 = t0
    placed = place_on_sink_timeline(stereo, t0, os.path.join(work, "markers.txt"))
    if placed is not None:
        t0 = placed[0]
    elif info.get("markers"):
        fail("%s: too few of sync_marker's markers found in the recording" % info["target"])
    mono = stereo.mean(axis=1)
    smap = sound_map(mono, music)
    if smap is None:  # sound broken by many gaps: shorter pieces fall between them
        smap = sound_map(mono, music, SHORT_CHUNK, SHORT_CHUNK // 2)
    if smap is None:
        fail("%s: the recorded sound does not match the music" % info["target"])
    leaves = sound_leaves(smap, t0)
    times, frames = read_pictures(os.path.join(work, "picture.nut"))
    offsets = picture_offsets(times, frames, refs, ref_first, leaves, music_at(smap, t0))
    offsets = offsets[offsets[:, 1] >= skip]
    rec, mus, _ = smap
    first_s, last_s = int(rec.min()), int(rec.max())
    gap_s, gap_n = silence_gaps(stereo[first_s:last_s])
    music_lo, music_hi = int(mus.min()), int(mus.max())
    own_gap_s, _ = silence_gaps(music[music_lo:music_hi])
    result = dict(info)
    result.update({
        "pictures_matched": int(len(offsets)),
        "pictures_new": int(len(np.unique(offsets[:, 1]))) if len(offsets) else 0,
        "grabs": int(len(times)),
        # how often the target put a new picture on screen: what it lags by drawing
        "pictures_per_s": round(float(np.sum(np.abs(frames[1:].astype(np.int16) -
                                                     frames[:-1]).max(axis=1) > 24) /
                                      max(times[-1] - times[0], 1e-9)), 1),
        "music_span_s": [round(float(mus.min() / RATE), 2), round(float(mus.max() / RATE), 2)],
        "sound_stamp_jitter_ms": round(jitter * 1000, 2),
        # the sound placed on the sink's timeline by the markers (else by the monitor's
        # stamps), and how late the monitor's stamps came against that
        "sound_stamps": "sink" if placed is not None else "monitor",
        "monitor_stamps_late_ms": round((monitor_t0 - t0) * 1000, 2),
        "markers": [round((placed[1] - t0) * 1000, 3), round((placed[2] - t0) * 1000, 3),
                    placed[3]] if placed is not None else None,
        "gaps_s": round(gap_s - own_gap_s, 3), "gaps": gap_n,
    })
    if len(offsets):
        o = offsets[:, 2] * 1000
        result.update({
            "offset_ms": round(float(np.median(o)), 1),
            "offset_p10_ms": round(float(np.percentile(o, 10)), 1),
            "offset_p90_ms": round(float(np.percentile(o, 90)), 1),
            "offset_mean_ms": round(float(o.mean()), 1),
            "offset_stderr_ms": round(float(o.std() / np.sqrt(len(o))), 2),
            "clock_offset_ms": round(float(np.median(offsets[:, 3] * 1000)), 1),
            "clock_offset_p10_ms": round(float(np.percentile(offsets[:, 3] * 1000, 10)), 1),
            "clock_offset_p90_ms": round(float(np.percentile(offsets[:, 3] * 1000, 90)), 1),
        })
        # the offset through the run, per 5 s of music: drift shows here
        per = []
        for a in np.arange(skip, offsets[:, 1].max() + 5, 5.0):
            sel = (offsets[:, 1] >= a) & (offsets[:, 1] < a + 5)
            if sel.sum() >= 5:
                per.append([round(float(a), 1), round(float(np.median(o[sel])), 1)])
        result["offset_by_5s"] = per
    clock = clock_against_sound(os.path.join(work, "clock.log"), smap, t0, skip)
    if clock is not None:
        late, ahead = clock
        result.update({
            "clock_late_ms": round(float(np.median(late)), 1),
            "clock_late_p10_ms": round(float(np.percentile(late, 10)), 1),
            "clock_late_p90_ms": round(float(np.percentile(late, 90)), 1),
            "look_ahead_ms": round(float(np.median(ahead)), 1),
        })
    if loopback:
        # both sinks' sound placed by their monitors' stamps, like with like: the check is
        # of the delay between them, which the loopback module logs
        late, t0_late, _ = read_sound(os.path.join(work, "late.nut"))
        lmap = sound_map(late.mean(axis=1), music)
        leaves = sound_leaves(smap, monitor_t0)
        if lmap is not None:
            late_leaves = sound_leaves(lmap, t0_late)
            ms = np.arange(max(skip, mus.min() / RATE) + 1, mus.max() / RATE - 1, 0.05)
            d = (late_leaves(ms) - leaves(ms)) * 1000
            d = d[~np.isnan(d)]
            if len(d):
                result["loopback_ms"] = round(float(np.median(d)), 2)
                result["loopback_p10_p90_ms"] = [round(float(np.percentile(d, 10)), 2),
                                                round(float(np.percentile(d, 90)), 2)]
    return result, offsets


def measure(target, build, latency=None, seconds=35.0, skip=4.0, load=0, loopback=False,
            screen="800x600x24", music_path=None, keep=None, verbose=True,
            keep_recording=None, monitor_stamps=False, awake=False):
    """One recorded run of the target; a dict of figures (times in ms). The sound is placed
    on the sink's own timeline by BUILD/sync_marker's markers, or with monitor_stamps by the
    monitor's stamps alone (as this measure did before the markers); with awake, the null
    sink is kept in small blocks from the server's start (SoundServer)."""
    music_path = music_path or os.path.join(build, "data", "wobunmix.ogg")
    display = Display(screen)
    sound = SoundServer(loopback, awake)
    work = tempfile.mkdtemp(prefix="tiva-sync-")
    recorder = None
    marker = None
    loops = []
    try:
        if not monitor_stamps:
            marker_env = dict(os.environ, PULSE_SERVER=sound.server)
            marker_env.pop("PULSE_LATENCY_MSEC", None)
            marker = start_marker(build, marker_env, os.path.join(work, "markers.txt"))
        ref_first, ref_end = int(skip * FPS), int((seconds + skip + 15) * FPS)
        refs = reference_frames(build, display.name, ref_first, ref_end)
        music = music_samples(music_path)
        env = dict(os.environ, DISPLAY=display.name, PULSE_SERVER=sound.server)
        env.pop("PULSE_LATENCY_MSEC", None)
        if latency is not None:
            env["PULSE_LATENCY_MSEC"] = str(latency)
        host_path = getattr(target, "host_path", None)  # a target that can log its clock
        if host_path:
            env["TIVA_CLOCK_LOG"] = host_path(os.path.join(work, "clock.log"))
        loops = busy_loops(load)
        target.start(env)
        deadline = time.time() + 120
        where = None
        while where is None:
            if time.time() > deadline:
                fail("%s showed no picture in 120 s" % target.name)
            time.sleep(0.1)
            where = target.picture()
        recorder = start_recording(work, display.name, where, sound.server, loopback)
        reported_before = len(sound.loopback_reported())
        time.sleep(seconds / 2)
        streams = sound.sink_inputs()
        time.sleep(seconds / 2)
        stop_recording(recorder)
        recorder = None
        if marker is not None:
            marker.send_signal(signal.SIGINT)
            marker.wait(10)
            marker = None
        load_avg = os.getloadavg()[0]
        target.stop()
        for p in loops:
            end_group(p)
        loops = []

        reported = sound.loopback_reported()[reported_before:]
        info = {"target": target.name,
                "latency": latency if latency is not None else "default",
                "load_busy_loops": load, "loadavg": round(load_avg, 2), "seconds": seconds,
                "sink_awake": awake,
                "sink_inputs": streams, "markers": not monitor_stamps}
        if loopback:
            info["loopback_reported_ms"] = reported
        with open(os.path.join(work, "run.json"), "w") as f:
            json.dump(info, f)
        if keep_recording:
            shutil.copytree(work, keep_recording, dirs_exist_ok=True)
        result, offsets = analyse(work, info, refs, ref_first, music, skip, loopback)
        if keep:
            np.savetxt(keep, offsets, fmt="%.6f", header="shown_s music_s offset_s clock_offset_s")
        if verbose:
            print(summary_line(result), flush=True)
        return result
    finally:
        if recorder is not None:
            end_group(recorder)
        if marker is not None:
            end_group(marker)
        target.stop()
        for p in loops:
            end_group(p)
        sound.close()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


def check_grab(screen="800x600x24"):
    """x11grab's stamps against known times: a white window over the screen (xev's) is mapped
    and unmapped at logged wall-clock times; each switch is taken to appear halfway between
    the last grab without it and the first with it. Prints the delay's median and spread."""
    display = Display(screen)
    sound = SoundServer()
    work = tempfile.mkdtemp(prefix="tiva-sync-grab-")
    recorder = None
    env = dict(os.environ, DISPLAY=display.name)
    cover = subprocess.Popen(["xev", "-geometry", "800x600+0+0"], env=env,
                             stdout=subprocess.DEVNULL, start_new_session=True)
    try:
        window = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--name", "Event Tester"], env=env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if not window:
            fail("xev showed no window")
        recorder = start_recording(work, display.name, (0, 0), sound.server, False)
        time.sleep(2)
        # libX11 itself, so that the time logged is within a round trip of the switch
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XMapWindow", "XUnmapWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(display.name.encode())
        switches = []
        for n in range(GRAB_CHECK_SWITCHES):
            before = time.time()
            (x11.XUnmapWindow if n % 2 == 0 else x11.XMapWindow)(connection, int(window))
            x11.XSync(connection, 0)
            switches.append((before, time.time()))
            time.sleep(0.2 + 0.013 * (n % 7))  # not in step with the grabs
        time.sleep(1)
        x11.XCloseDisplay(connection)
        stop_recording(recorder)
        recorder = None
        times, frames = read_pictures(os.path.join(work, "picture.nut"))
        means = frames.mean(axis=1)
        bright = means > (means.min() + means.max()) / 2
        delays = []
        for n, (before, after) in enumerate(switches):
            want = n % 2 == 1  # the window (white) is back
            i = int(np.searchsorted(times, before))
            while i < len(times) and bright[i] != want:
                i += 1
            if 0 < i < len(times):
                shown = times[i] - (times[i] - times[i - 1]) / 2
                delays.append((shown - after) * 1000)
        d = np.array(delays)
        print("grab check: %d switches seen, delay after the switch %+.1f ms median "
              "(p10 %+.1f, p90 %+.1f); the switch itself took %.1f ms median" % (
                  len(d), np.median(d), np.percentile(d, 10), np.percentile(d, 90),
                  np.median([(a - b) * 1000 for b, a in switches])))
    finally:
        if recorder is not None:
            end_group(recorder)
        end_group(cover)
        sound.close()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


def check_sound(build, latencies, seconds=20.0, screen="800x600x24"):
    """The sound's placement against a known timeline: two sync_markers play into the sink
    half a second apart, the first as the measure's reference, the second standing for the
    measured program (with PULSE_LATENCY_MSEC, which sets how the sink plays). The recording
    is placed by the first one's markers, as in a run; the second one's markers, found in
    it, should then sit where their own stream's timeline says they played. Prints, per
    latency, how far they sit from it, and how far the monitor's own stamps do."""
    for latency in latencies:
        display = Display(screen)
        sound = SoundServer()
        work = tempfile.mkdtemp(prefix="tiva-sync-sound-")
        processes = []
        try:
            env = dict(os.environ, PULSE_SERVER=sound.server)
            env.pop("PULSE_LATENCY_MSEC", None)
            program_env = dict(env)
            if latency is not None:
                program_env["PULSE_LATENCY_MSEC"] = str(latency)
            for name, phase, e in (("a", 0, env), ("b", MARKER_EVERY // 2, program_env)):
                processes.append(start_marker(build, e, os.path.join(work, "markers-%s.txt" % name),
                                              phase))
            time.sleep(1)
            recorder = start_recording(work, display.name, (0, 0), sound.server, False)
            processes.append(recorder)
            time.sleep(seconds)
            stop_recording(recorder)
            for p in processes[:2]:
                p.send_signal(signal.SIGINT)
                p.wait(10)
            stereo, monitor_t0, _ = read_sound(os.path.join(work, "sound.nut"))
            reference = place_on_sink_timeline(stereo, monitor_t0,
                                               os.path.join(work, "markers-a.txt"))
            program = place_on_sink_timeline(stereo, monitor_t0,
                                             os.path.join(work, "markers-b.txt"))
            if reference is None or program is None:
                fail("sound check: too few markers found")
            t0 = reference[0]
            print("sound check, latency %s: the second stream's %d markers %+.2f ms (p10 %+.2f, "
                  "p90 %+.2f) from its own timeline; the monitor's stamps %+.2f ms" % (
                      latency if latency is not None else "default", program[3],
                      (program[0] - t0) * 1000, (program[1] - t0) * 1000,
                      (program[2] - t0) * 1000, (monitor_t0 - program[0]) * 1000), flush=True)
        finally:
            for p in processes:
                end_group(p)
            sound.close()
            display.close()
            shutil.rmtree(work, ignore_errors=True)


def summary_line(r):
    line = "%-8s latency %-7s load %d (loadavg %5.2f)%s: " % (
        r["target"], r["latency"], r["load_busy_loops"], r["loadavg"],
        ", sink awake" if r.get("sink_awake") else "")
    if "offset_ms" in r:
        line += ("offset %+6.1f ms (p10 %+6.1f, p90 %+6.1f, +-%.1f) over %d pictures; "
                 "at the clock's reading %+6.1f (p10 %+6.1f, p90 %+6.1f)") % (
            r["offset_ms"], r["offset_p10_ms"], r["offset_p90_ms"], r["offset_stderr_ms"],
            r["pictures_matched"], r["clock_offset_ms"], r["clock_offset_p10_ms"],
            r["clock_offset_p90_ms"])
    else:
        line += "no picture matched"
    if "clock_late_ms" in r:
        line += "; the clock against the sound %+6.1f (p10 %+6.1f, p90 %+6.1f), look-ahead %.1f" % (
            r["clock_late_ms"], r["clock_late_p10_ms"], r["clock_late_p90_ms"], r["look_ahead_ms"])
    line += "; %.1f pictures/s; gaps %.3f s (%d)" % (r["pictures_per_s"], r["gaps_s"], r["gaps"])
    if r.get("sound_stamps") == "sink":
        line += "; sound on the sink's timeline (%d markers; the monitor's stamps %+.1f ms)" % (
            r["markers"][2], r["monitor_stamps_late_ms"])
    if "loopback_ms" in r:
        line += "; loopback %.2f ms" % r["loopback_ms"]
        if r.get("loopback_reported_ms"):
            line += " (the server reported %.2f)" % np.median(r["loopback_reported_ms"])
    return line


def main():
    parser = argparse.ArgumentParser(description="Picture against sound, measured from outside.")
    parser.add_argument("target", choices=["desktop", "wine", "command", "check-grab",
                                           "check-sound"])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--exe", default=os.path.join(ROOT, "build-mingw", "tiva.exe"))
    parser.add_argument("--wine-prefix", default=None)
    parser.add_argument("--command")
    parser.add_argument("--window-name", default="TIVA")
    parser.add_argument("--picture", default="0,0")
    parser.add_argument("--region")
    parser.add_argument("--latency", default="default")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=35.0)
    parser.add_argument("--skip", type=float, default=4.0)
    parser.add_argument("--load", type=int, default=0)
    parser.add_argument("--loopback", action="store_true")
    parser.add_argument("--awake", action="store_true")
    parser.add_argument("--screen", default="800x600x24")
    parser.add_argument("--json")
    parser.add_argument("--monitor-stamps", action="store_true",
                        help="place the sound by the monitor's stamps alone, not the markers")
    parser.add_argument("--keep", help="write each run's per-picture offsets to KEEP-N.txt")
    parser.add_argument("--keep-recording", help="copy each run's recording to KEEP-N/")
    parser.add_argument("--reanalyse", help="only analyse a recording kept before")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    # ended by a signal, the finally blocks still end what was started
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(1))
    if args.target == "check-grab":
        check_grab(args.screen)
        return
    if args.target == "check-sound":
        check_sound(os.path.abspath(args.build),
                    [None if v == "default" else int(v) for v in args.latency.split(",")],
                    screen=args.screen)
        return
    if args.reanalyse:
        with open(os.path.join(args.reanalyse, "run.json")) as f:
            info = json.load(f)
        display = Display(args.screen)
        try:
            ref_first = int(args.skip * FPS)
            refs = reference_frames(build, display.name, ref_first,
                                    int((info["seconds"] + args.skip + 15) * FPS))
        finally:
            display.close()
        music = music_samples(os.path.join(build, "data", "wobunmix.ogg"))
        result, offsets = analyse(args.reanalyse, info, refs, ref_first, music, args.skip,
                                  os.path.exists(os.path.join(args.reanalyse, "late.nut")))
        print(summary_line(result))
        print(json.dumps(result))
        if args.keep:
            np.savetxt(args.keep, offsets, fmt="%.6f",
                       header="shown_s music_s offset_s clock_offset_s")
        return

    def pair(text):
        x, y = text.split(",")
        return int(x), int(y)

    prefix_dir = None
    if args.target == "desktop":
        target = desktop_target(build)
    elif args.target == "wine":
        prefix = args.wine_prefix
        if not prefix:
            prefix_dir = tempfile.mkdtemp(prefix="tiva-sync-wine-")
            prefix = prefix_dir
        target = WineTarget(args.exe, prefix)
    else:
        if not args.command:
            fail("command needs --command")
        target = CommandTarget("command", args.command, window_name=args.window_name,
                               inside=pair(args.picture),
                               region=pair(args.region) if args.region else None)
    results = []
    try:
        for latency in args.latency.split(","):
            for run in range(args.runs):
                lat = None if latency == "default" else int(latency)
                keep = "%s-%s-%d.txt" % (args.keep, latency, run) if args.keep else None
                kept = ("%s-%s-%d" % (args.keep_recording, latency, run)
                        if args.keep_recording else None)
                results.append(measure(target, build, lat, args.seconds, args.skip, args.load,
                                       args.loopback, args.screen, keep=keep,
                                       keep_recording=kept,
                                       monitor_stamps=args.monitor_stamps, awake=args.awake))
    finally:
        if prefix_dir:
            shutil.rmtree(prefix_dir, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
