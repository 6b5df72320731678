#!/usr/bin/env python3
"""korvo-drive's picture of a guest scan, as a real browser renders it.

  picture_check.py RUN.svg RUN.json OUT_DIR [PNG_COPY]

Headless Chromium draws the SVG to OUT_DIR/picture.png and dumps the DOM it built from it.
The plot must hold the curve's colour where the document's figures put each timed sample,
and none far above the curve; the drive's identity, the rotation verdict and the access
times must be text of the rendered page. Exit 0 when they are, 77 when there is no browser
or no picture to check (the guest did not run), else 1. PNG_COPY: where to copy the PNG.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CURVE = (0x15, 0x65, 0xc0)
# The picture's own layout, in its user units (drive/picture.cpp).
WIDTH, HEAD, PANEL = 1000, 60, 560
PLOT_LEFT, PLOT_TOP, PLOT_WIDTH, PLOT_HEIGHT = 90, 76, 580, 330
# Its printed size: 277 mm by 190 mm, at the browser's 96 pixels an inch.
PAGE = (round(277 / 25.4 * 96), round(190 / 25.4 * 96))


def browser():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    return None


def chromium(exe, args, home):
    flags = ['--headless', '--disable-gpu', '--hide-scrollbars', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-quic', f'--user-data-dir={home}']
    if os.geteuid() == 0:
        flags.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
    return subprocess.run([exe] + flags + args, capture_output=True, text=True, timeout=120)


def png_pixels(path):
    """The RGB rows of an 8-bit, non-interlaced RGB or RGBA PNG, as Chromium writes it."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    at, idat, width, height, kind = 8, b'', 0, 0, 0
    while at < len(data):
        length, tag = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b'IHDR':
            width, height, depth, kind, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and kind in (2, 6) and interlace == 0, f'PNG kind {kind} depth {depth}'
        elif tag == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    step = 3 if kind == 2 else 4
    stride = width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = prev[x]
            c = prev[x - step] if x >= step else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        prev = line
    return rows


def near_curve(rgb):
    return sum(abs(a - b) for a, b in zip(rgb, CURVE)) < 90


def nice_step(value, steps):
    want = max(1, -(-value // steps))
    power = 1
    while True:
        for m in (1, 2, 5):
            if m * power >= want:
                return m * power
        power *= 10


def expected_points(drive):
    """Where each timed sample's point lies in the first panel, in user units."""
    samples = drive['samples']
    speeds = [s['kBps'] for s in samples if s['kBps']]
    fastest = max(speeds)
    step = nice_step(fastest, 5)
    top = -(-fastest // step) * step
    capacity = drive['medium']['sectors']
    points = []
    for s in samples:
        if not s['kBps']:
            continue
        middle = s['first_sector'] + s['sectors'] // 2
        x = PLOT_LEFT + middle * PLOT_WIDTH / capacity
        y = HEAD + PLOT_TOP + PLOT_HEIGHT - s['kBps'] * PLOT_HEIGHT / top
        points.append((x, y))
    return points, top


def main():
    svg, document, out = sys.argv[1], sys.argv[2], sys.argv[3]
    copy = sys.argv[4] if len(sys.argv) > 4 else None
    exe = browser()
    if exe is None:
        print('skipped: no chromium (scripts/install-deps.sh browser)')
        return 77
    if not os.path.exists(svg) or not os.path.exists(document):
        print(f'skipped: no picture at {svg} (the guest did not run)')
        return 77
    import json
    doc = json.load(open(document, encoding='utf-8'))
    drive = doc['drives'][0]
    os.makedirs(out, exist_ok=True)
    png = os.path.join(out, 'picture.png')
    failures = []
    with tempfile.TemporaryDirectory() as home:
        url = 'file://' + os.path.abspath(svg)
        shot = chromium(exe, [f'--screenshot={png}', f'--window-size={PAGE[0]},{PAGE[1]}', url], home)
        if not os.path.exists(png):
            print(shot.stderr)
            print('FAILED: no screenshot')
            return 1
        dom = chromium(exe, ['--dump-dom', url], home).stdout
    rows = png_pixels(png)
    height = len(rows)
    viewbox = re.search(r'viewBox="0 0 (\d+) (\d+)"', open(svg, encoding='utf-8').read())
    scale = min(len(rows[0]) / int(viewbox.group(1)), height / int(viewbox.group(2)))

    def pixel(x, y):
        px, py = int(round(x * scale)), int(round(y * scale))
        return rows[py][px] if 0 <= py < height and 0 <= px < len(rows[0]) else (255, 255, 255)

    def curve_near(x, y, reach=2):
        return any(near_curve(pixel(x + dx / scale, y + dy / scale))
                   for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))

    points, top = expected_points(drive)
    hit = sum(curve_near(x, y) for x, y in points)
    print(f'{hit} of {len(points)} samples drawn where their figures put them (plot top {top} kB/s, '
          f'scale {scale:.3f} px a unit)')
    if hit < 0.95 * len(points):
        failures.append(f'the curve is where the figures put it at only {hit} of {len(points)} samples')
    # Well above the curve (the plot's top band, over the fastest sample) there is none of it.
    above = [(x, HEAD + PLOT_TOP + 3) for x in range(PLOT_LEFT + 5, PLOT_LEFT + PLOT_WIDTH - 5, 10)]
    stray = [p for p in above if near_curve(pixel(*p))]
    fastest_y = min(y for _, y in points)
    if fastest_y > HEAD + PLOT_TOP + 10 and stray:
        failures.append(f'the curve\'s colour at {len(stray)} places above the curve')
    texts = [f'{drive["device"]}  {drive["model"]}', 'rotation: ' + drive['rotation'], 'random: ', 'full stroke: ',
             'first access: ', 'burst rate: ']
    if drive.get('serial_number'):
        texts.append('serial ' + drive['serial_number'])
    for t in texts:
        if t not in dom:
            failures.append(f'"{t}" is not in the rendered page')
    access = drive['access']['random']['average_ms']
    if f'{access:.2f} ms' not in dom:
        failures.append(f'the random access time {access:.2f} ms is not in the rendered page')
    if copy:
        shutil.copyfile(png, copy)
    for f in failures:
        print('FAILED:', f)
    print('all checks passed' if not failures else f'{len(failures)} checks failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
