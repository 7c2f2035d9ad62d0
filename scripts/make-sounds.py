#!/usr/bin/env python3
"""Synthesises the game's own sounds into content/sounds/ as 16-bit mono WAV files.

Every clip the game names gets one: the button click and the two music loops. The music loops are
short (a few bars) and loop seamlessly: each note's envelope ends inside the loop. Run from anywhere;
the output is deterministic, so re-running it changes no file.
"""
import math
import os
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def note_hz(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.8 / peak
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(b"".join(struct.pack("<h", int(round(s * scale * 32767))) for s in samples))


def tone(buffer, start, seconds, hz, level, attack=0.01, harmonics=(1.0, 0.3, 0.1)):
    """Adds a note with a short attack and an exponential decay to silence at its end."""
    n = int(seconds * RATE)
    first = int(start * RATE)
    for i in range(n):
        t = i / RATE
        envelope = min(1.0, t / attack) * math.exp(-4.0 * t / seconds) * (1.0 - i / n)
        value = sum(h * math.sin(2 * math.pi * hz * (k + 1) * t) for k, h in enumerate(harmonics))
        buffer[(first + i) % len(buffer)] += level * envelope * value


def click():
    samples = [0.0] * int(0.2 * RATE)
    tone(samples, 0.0, 0.08, 1318.5, 1.0, attack=0.001, harmonics=(1.0, 0.2))
    tone(samples, 0.0, 0.2, 659.3, 0.3, attack=0.002, harmonics=(1.0,))
    return samples


def loop(bpm, bars, melody, bass):
    """melody and bass: lists of (beat, length in beats, semitones from A4)."""
    beat = 60.0 / bpm
    samples = [0.0] * int(bars * 4 * beat * RATE)
    for at, length, pitch in melody:
        tone(samples, at * beat, length * beat, note_hz(pitch), 0.5)
    for at, length, pitch in bass:
        tone(samples, at * beat, length * beat, note_hz(pitch), 0.6, attack=0.02, harmonics=(1.0, 0.5))
    return samples


def signin_music():
    # A calm arpeggio over C, A minor, F and G, one chord a bar.
    chords = [(-9, [3, 7, 10]), (-12, [0, 3, 7]), (-16, [-4, 0, 3]), (-14, [-2, 2, 5])]
    melody, bass = [], []
    for bar, (root, arpeggio) in enumerate(chords):
        bass.append((bar * 4, 4, root - 12))
        for step in range(8):
            melody.append((bar * 4 + step * 0.5, 1.0, arpeggio[step % 3] + (12 if step >= 4 else 0)))
    return loop(90, 4, melody, bass)


def menu_music():
    # A brighter tune at a quicker tempo over a walking bass.
    tune = [0, 4, 7, 12, 11, 7, 4, 2, 0, 4, 9, 7, 5, 4, 2, -1]
    melody = [(i, 0.9, 3 + p) for i, p in enumerate(tune)]
    walk = [-21, -17, -14, -9, -16, -12, -9, -4, -19, -15, -12, -7, -14, -10, -7, -2]
    bass = [(i, 1.0, p) for i, p in enumerate(walk)]
    return loop(120, 4, melody, bass)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("button_click", click())
    write("signin_music", signin_music())
    write("menu_music", menu_music())


if __name__ == "__main__":
    main()
