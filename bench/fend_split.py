#!/usr/bin/env python3
"""The yardstick the capture benchmarks measure against: a naive listing of a
KISS capture as anyone would first write it, reading the whole file, splitting
it on FEND and printing each frame's address pair ("DEST - SOURCE")."""
import sys


def call(field):
    return ''.join(chr(c) for c in ((b >> 1) & 0x7F for b in field) if 48 <= c <= 90)


data = open(sys.argv[1], 'rb').read()
lines = []
for frame in data.split(b'\xc0')[1:-1]:
    if len(frame) >= 15:
        lines.append(call(frame[1:8]) + ' - ' + call(frame[8:15]))
sys.stdout.write('\n'.join(lines) + '\n')
