#!/usr/bin/env python3
"""Checks what korvo-drive did in the guest: each screen against its expected text (figures
that vary from run to run replaced by #), each JSON document's fields, and every zone's
speed against dd's over the same span. The document's own checks are the shared ones of
testing/shared/drive_json.py."""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'shared'))
import drive_json  # noqa: E402
from drive_json import ZONES  # noqa: E402
import peers  # noqa: E402

THROTTLE = 16777216  # the guest drive's read cap, bytes a second (run.sh)


def normalize(text):
    """Leaves the words and the counts; blanks out times of day, timings and speeds."""
    out = []
    for line in text.splitlines():
        line = re.sub(r'^\d{1,2}:\d\d:\d\d\.\d\d ', 'H:MM:SS.hh ', line)
        line = re.sub(r'\d+\.\d\d ms', '# ms', line)
        line = re.sub(r'\d+\.\dx', '#x', line)
        line = re.sub(r'\d+ to \d+ kB/s', '# to # kB/s', line)
        line = re.sub(r'(speed across the disc|access times) \d+%', r'\1 #%', line)
        # A zone row: number, first sector, then kB/s and times 1x, or "-" for no figure.
        line = re.sub(r'^( +\d+ +\d+) +(\d+|-) +(#x|-)(  \d+ unreadable)?$', r'\1 # #\4', line)
        line = re.sub(r'^(  curve +).*$', r'\1~', line)
        # A capped drive under a loaded host can read one end slower: the word follows the
        # figures, which drive_json.check_rotation holds to the inference.
        line = re.sub(r'(kB/s \(#x to #x\)), (CLV|CAV|P-CAV|unclear)$', r'\1, ROTATION', line)
        out.append(line.rstrip())
    return '\n'.join(out) + '\n'


class Checker(drive_json.Checker):
    def screen(self, out, expected, name):
        got = normalize(open(f'{out}/{name}.txt', encoding='utf-8').read())
        want = open(f'{expected}/{name}.txt', encoding='utf-8').read()
        if not self.expect(got == want, f'{name}.txt differs from the expected screen'):
            sys.stderr.write(f'--- {name}.txt as normalized:\n{got}--- expected:\n{want}')

    def document(self, out, name):
        return self.load(f'{out}/{name}.json', f'{name}.json')


def check_common(c, doc, name, exit_code):
    drive_json.check_common(c, doc, name, exit_code, 'Linux 6.')


def check_identity(c, drive, name, device):
    c.expect(drive['device'] == device, f'{name}: device')
    c.expect((drive['vendor'], drive['model'], drive['revision']) == ('QEMU', 'QEMU DVD-ROM', '2.5+'),
             f'{name}: identity {drive["vendor"]} {drive["model"]} {drive["revision"]}')


def check_tested(c, drive, name):
    """A DVD of 1 GiB in QEMU's drive, which tells its capabilities."""
    m = drive['medium']
    c.expect(m['name'] == 'DVD-ROM' and m['family'] == 'DVD' and m['one_x_bytes_per_second'] == 1385000,
             f'{name}: medium {m}')
    c.expect(drive['max_read_speed_kBps'] > 0 and drive['buffer_KiB'] > 0, f'{name}: capabilities')
    drive_json.check_tested(c, drive, name, 524288, 4096)


def check_dd(c, out, drive):
    """Every zone's speed against dd's over exactly its span, and against the drive's cap."""
    rows = [line.split() for line in open(f'{out}/dd.txt')]
    start = [r for r in rows if r[0] == 'start']
    spans = [r for r in rows if r[0] != 'start']
    c.expect(len(spans) == ZONES, f'dd: {len(spans)} spans')
    print(f'{"zone":>4} {"first":>8} {"korvo kB/s":>10} {"dd kB/s":>8} {"diff":>6}')
    for i, (z, r) in enumerate(zip(drive['zones'], spans)):
        first, sectors, t1, t2 = int(r[0]), int(r[1]), float(r[2]), float(r[3])
        c.expect(first == z['first_sector'] and sectors == z['sectors'], f'dd: zone {i + 1} span')
        dd = sectors * 2048 / (t2 - t1) / 1000
        diff = dd / z['kBps'] - 1
        print(f'{i + 1:>4} {first:>8} {z["kBps"]:>10} {dd:>8.0f} {diff:>+6.1%}')
        c.expect(abs(diff) <= 0.05, f'dd: zone {i + 1}: korvo-drive {z["kBps"]} kB/s, dd {dd:.0f} kB/s')
        cap = z['kBps'] * 1000 / THROTTLE - 1
        c.expect(abs(cap) <= 0.05, f'zone {i + 1}: {z["kBps"]} kB/s against the drive\'s {THROTTLE / 1000:.0f}')
    if start:
        print(f'a dd that reads nothing took {(float(start[0][2]) - float(start[0][1])) * 1000:.1f} ms')


def check_unreadable(c, out, expected):
    """The disc of faults.conf: sectors 3000 and 3001 fail at every read."""
    c.screen(out, expected, 'unreadable')
    doc = c.document(out, 'unreadable')
    if doc:
        check_common(c, doc, 'unreadable', 1)
        d = doc['drives'][0]
        c.expect(d['result'] == 'tested', 'unreadable: still tested')
        c.expect(d['unreadable_count'] == 2 and d['unreadable_sectors'] == [3000, 3001],
                 f'unreadable: {d["unreadable_count"]} {d["unreadable_sectors"]}')
        c.expect([z['unreadable'] for z in d['zones']] == [2] + [0] * (ZONES - 1), 'unreadable: in zone 1')
        c.expect(all(z['measured'] for z in d['zones']), 'unreadable: every zone read')
    errors = [l for l in open(f'{out}/kernel.log', encoding='utf-8', errors='replace') if 'I/O error' in l]
    # The 64 KiB request twice, then each bad sector twice; the good ones around them once.
    c.expect(len(errors) == 6, f'unreadable: {len(errors)} failed reads in the kernel log')


def check_unplugged(c, out, expected):
    """Two virtio-SCSI drives; sr0 unplugged from the monitor during its zones."""
    c.screen(out, expected, 'unplugged')
    doc = c.document(out, 'unplugged')
    if not doc:
        return
    check_common(c, doc, 'unplugged', 3)
    peers.check_peers(c, out, doc, 'unplugged', 2)
    gone, other = doc['drives']
    c.expect(gone['result'] == 'test ended' and gone['note'] == 'the drive went away during the test',
             f'unplugged: sr0 {gone["result"]}: {gone["note"]}')
    measured = [z['measured'] for z in gone['zones']]
    c.expect(0 < measured.count(True) < ZONES, f'unplugged: sr0 zones {measured}')
    c.expect(other['device'] == '/dev/sr1' and other['result'] == 'tested', 'unplugged: sr1 tested after it')
    c.expect(other['model'] == 'QEMU CD-ROM' and all(z['measured'] for z in other['zones']), 'unplugged: sr1 zones')


def main():
    top, expected = sys.argv[1], sys.argv[2]
    out = f'{top}/guest'
    c = Checker()
    check_unreadable(c, f'{top}/faults', expected)
    check_unplugged(c, f'{top}/unplugged', expected)
    for name in ('one', 'two', 'player', 'stdout', 'eject'):
        c.screen(out, expected, name)

    one = c.document(out, 'one')
    if one:
        check_common(c, one, 'one', 0)
        c.expect(len(one['drives']) == 1, 'one: one drive')
        check_identity(c, one['drives'][0], 'one', '/dev/sr0')
        check_tested(c, one['drives'][0], 'one')
        check_dd(c, out, one['drives'][0])

    two = c.document(out, 'two')
    if two:
        check_common(c, two, 'two', 3)
        if c.expect([d['device'] for d in two['drives']] == ['/dev/sr0', '/dev/sr1'], 'two: both drives'):
            check_identity(c, two['drives'][0], 'two', '/dev/sr0')
            check_tested(c, two['drives'][0], 'two')
            empty = two['drives'][1]
            check_identity(c, empty, 'two', '/dev/sr1')
            c.expect(empty['state'] == 'no disc' and empty['result'] == 'not tested', 'two: sr1 not tested')
            c.expect('zones' not in empty, 'two: no figures for an empty drive')
            peers.check_peers(c, out, two, 'two', 0)

    player = c.document(out, 'player')
    if player:
        check_common(c, player, 'player', 4)
        for d, dev in zip(player['drives'], ('/dev/sr0', '/dev/sr1')):
            check_identity(c, d, 'player', dev)
            c.expect(d['result'] == 'no access' and 'cdrom group' in d['note'], f'player: {d["note"]}')

    stdout = c.document(out, 'stdout')
    if stdout:
        check_common(c, stdout, 'stdout', 3)
        c.expect([d['state'] for d in stdout['drives']] == ['no disc'], 'stdout: the empty drive')

    eject = c.document(out, 'eject')
    if eject:
        check_common(c, eject, 'eject', 3)
        d = eject['drives'][0]
        c.expect(d['result'] == 'test ended', 'eject: test ended')
        c.expect(d['note'] == 'disc ejected or drive not ready during the test', 'eject: note')
        measured = [z['measured'] for z in d['zones']]
        c.expect(0 < measured.count(True) < ZONES and measured == sorted(measured, reverse=True),
                 f'eject: zones measured up to the ejection {measured}')
        c.expect(d['access']['random']['reads'] == 0, 'eject: no access times after it')

    kernel = open(f'{out}/kernel.log', encoding='utf-8', errors='replace').read()
    errors = [l for l in kernel.splitlines() if 'I/O error' in l]
    c.expect(not any('dev sr1' in l for l in errors), 'the empty drive was never read: no I/O error on sr1')
    # The read in flight when the tray opened fails; the test asks no more of the drive.
    c.expect(len([l for l in errors if 'dev sr0' in l]) == 1, f'one failed read on sr0: {errors}')

    for f in c.failures:
        print(f'FAILED: {f}')
    print('all checks passed' if not c.failures else f'{len(c.failures)} checks failed')
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main())
