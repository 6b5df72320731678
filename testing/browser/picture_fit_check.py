#!/usr/bin/env python3
"""korvo-drive's pictures hold their texts, as a real browser lays them out.

  picture_fit_check.py KORVO_DRIVE_TESTS OUT_DIR [SVG...]

Runs the core's unit tests that draw pictures (KORVO_TEST_PICTURES: every picture they make,
the long texts of ReplayTest.LongTextsAreCutWithAMarkInThePicture among them) and has headless
Chromium lay out each one, with any SVG given besides, inside a page whose script measures every
text node (getBBox). Each text must lie on the page, overlap no other text, and stay out of the
plots. Exit 0 when all do, 77 when there is no browser, else 1.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_check  # noqa: E402

# The picture's layout, in its user units (drive/picture.cpp): each panel's plot.
HEAD, PANEL = picture_check.HEAD, picture_check.PANEL
PLOT = (picture_check.PLOT_LEFT, picture_check.PLOT_TOP, picture_check.PLOT_WIDTH, picture_check.PLOT_HEIGHT)

MEASURE = """<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>%s
<pre id="measured"></pre><script>
const svg = document.querySelector('svg');
const view = svg.viewBox.baseVal;
const texts = Array.from(svg.querySelectorAll('text')).map(t => {
  const b = t.getBBox();
  return {text: t.textContent, x: b.x, y: b.y, w: b.width, h: b.height};
});
document.getElementById('measured').textContent =
    JSON.stringify({width: view.width, height: view.height, texts: texts});
</script></body></html>"""


def measured(exe, svg, home):
    """The page's size and each text's box, as Chromium laid them out."""
    body = re.sub(r'^<\?xml[^>]*>\s*', '', open(svg, encoding='utf-8').read())
    page = os.path.join(home, 'page.html')
    with open(page, 'w', encoding='utf-8') as f:
        f.write(MEASURE % body)
    dom = picture_check.chromium(exe, ['--dump-dom', 'file://' + page], home).stdout
    m = re.search(r'<pre id="measured">(.*?)</pre>', dom, re.S)
    if not m:
        return None
    return json.loads(m.group(1).replace('&amp;', '&').replace('&lt;', '<').replace('&gt;', '>').replace('&quot;', '"'))


def overlap(a, b, slack=0.5):
    """Whether two boxes share more than a sliver."""
    return (min(a['x'] + a['w'], b['x'] + b['w']) - max(a['x'], b['x']) > slack and
            min(a['y'] + a['h'], b['y'] + b['h']) - max(a['y'], b['y']) > slack)


def plots(height):
    panels = max(1, round((height - HEAD) / PANEL))
    left, top, width, tall = PLOT
    return [{'x': left, 'y': HEAD + PANEL * i + top, 'w': width, 'h': tall} for i in range(panels)]


def check(name, page):
    failures = []
    boxes = [t for t in page['texts'] if t['text'].strip()]
    for t in boxes:
        if t['x'] < -0.5 or t['y'] < -0.5 or t['x'] + t['w'] > page['width'] + 0.5 or \
                t['y'] + t['h'] > page['height'] + 0.5:
            failures.append(f'{name}: "{t["text"]}" runs off the page ({t["x"]:.0f} to {t["x"] + t["w"]:.0f})')
        for plot in plots(page['height']):
            if overlap(t, plot, slack=1):
                failures.append(f'{name}: "{t["text"]}" lies over a plot')
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if overlap(a, b):
                failures.append(f'{name}: "{a["text"]}" and "{b["text"]}" overlap')
    return failures


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tests, out = sys.argv[1], sys.argv[2]
    exe = picture_check.browser()
    if exe is None:
        print('skipped: no chromium (scripts/install-deps.sh browser)')
        return 77
    pictures = os.path.join(out, 'pictures')
    os.makedirs(pictures, exist_ok=True)
    for old in glob.glob(os.path.join(pictures, '*.svg')):
        os.remove(old)
    env = dict(os.environ, KORVO_TEST_PICTURES=pictures)
    run = subprocess.run([tests, '--gtest_filter=ReplayTest.*:ProgramTest.*'], env=env, capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout[-2000:])
        print('FAILED: the unit tests that draw the pictures')
        return 1
    svgs = sorted(glob.glob(os.path.join(pictures, '*.svg'))) + [p for p in sys.argv[3:] if os.path.exists(p)]
    failures = []
    if not any('LongTexts' in p for p in svgs):
        failures.append('no picture of long texts among the unit tests\'')
    with tempfile.TemporaryDirectory() as home:
        for svg in svgs:
            page = measured(exe, svg, home)
            if page is None or not page['texts']:
                failures.append(f'{os.path.basename(svg)}: the browser measured no text')
                continue
            failures += check(os.path.basename(svg), page)
            print(f'{os.path.basename(svg)}: {len(page["texts"])} texts measured')
    for f in failures:
        print('FAILED:', f)
    print(f'{len(svgs)} pictures: ' + ('all checks passed' if not failures else f'{len(failures)} checks failed'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
