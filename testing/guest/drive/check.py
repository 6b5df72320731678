#!/usr/bin/env python3
"""Checks what korvo-drive did in one guest boot (run.sh): each screen against its expected
text (figures that vary from run to run replaced by #), each JSON document's fields, the
sectors listed unreadable against those the boot's blkdebug rules fail, the times against
their bounds, and the zones' and the scan's speeds against dd's over the same spans.
    check.py OUT_DIR EXPECTED_DIR BOOT CONTROLLER
The document's own checks are the shared ones of testing/shared/drive_json.py; the identity
is held to what the peers printed in the same guest (peers.py)."""
import filecmp
import gzip
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'shared'))
import drive_json  # noqa: E402
from drive_json import ZONES, check_rotation  # noqa: E402
import peers  # noqa: E402
import disc_maps  # noqa: E402

THROTTLE = 16777216  # the cap of the main and faults boots, bytes a second (run.sh)
SCAN_CAP = 7200000   # the scan boot's
DISC = 131072        # sectors of the faults and failing boots' discs (256 MiB)
# The sectors that the faults boot's rules fail, by drive (run.sh).
BAD = {0: set(), 1: {0, 16, 131069, 131070, 131071}, 2: set(range(10000, 11000)), 3: set(range(22000, 23000))}
# How far past its time limit a run of 1,000 bad sectors in a row may go (its scrape goes on as
# long as the limit allows: two failed reads a sector), and what a disc where every read fails
# may take in all, in seconds.
PAST_LIMIT = 5
ALL_FAILING = 180


# What a drive says of itself that differs from controller to controller (QEMU's IDE and SCSI
# drives name other serial numbers and abilities), and the lines its lists go on in.
CONTROLLERS_OWN = ('  serial number ', '  identifier ', '  profiles ', '  reads ', '  audio ', '  mechanism ',
                   '  current speed ')


def normalize(text, loose=False, identity=True):
    """Leaves the words and the counts; blanks out times of day, timings, speeds and the
    lines a long phase ends at every tenth. loose: a test cut short at a moment that varies,
    so how much it read varies too. identity: the drive's own words are kept; without, a
    boot run on both controllers leaves them out (the peers' boots hold them to the peers)."""
    out = []
    listed = False
    for line in text.splitlines():
        if not identity:
            if line.startswith(CONTROLLERS_OWN) or (listed and line.startswith(' ' * 19)):
                listed = True
                continue
            listed = False
        if re.search(r': (speed across the disc|scan|reading again|scraping) \d+%, ', line):
            continue
        line = re.sub(r'^\d{1,2}:\d\d:\d\d\.\d\d ', 'H:MM:SS.hh ', line)
        line = re.sub(r'\d+\.\d\d( ms)?', lambda m: '#' + (m.group(1) or ''), line)
        line = re.sub(r'\d+\.\d s\b', '# s', line)
        line = re.sub(r'\d+\.\dx', '#x', line)
        line = re.sub(r'\d+ to \d+ kB/s( \(#x to #x\))?', '# to # kB/s', line)
        line = re.sub(r'(speed across the disc|scan|reading again|scraping|access times) \d+%', r'\1 #%', line)
        # The controller's own: its model, what it states, its buffer and so the samples.
        line = re.sub(r'QEMU (DVD|CD)-ROM', 'QEMU #-ROM', line)
        line = re.sub(r"(drive's maximum +)\d+ kB/s.*", r'\1#', line)
        line = re.sub(r'\d+ samples', '# samples', line)
        # The burst comes from the controller's buffer and the host's caches; the reads it took
        # follow from its speed. The processor's share follows the host's load.
        line = re.sub(r'burst rate( +)\d+ kB/s, (.*) read \d+ times', r'burst rate\1# kB/s, \2 read # times', line)
        line = re.sub(r'burst rate \d+ kB/s, CPU \d+\.\d %', 'burst rate # kB/s, CPU # %', line)
        line = re.sub(r'(CPU use +)\d+\.\d %', r'\1# %', line)
        line = re.sub(r'(a (zone|sample) needs) \d+', r'\1 #', line)
        # A speed row: number, first sector, then kB/s and times 1x, or "-" for no figure and
        # why (the documents hold each row's timing).
        line = re.sub(r'^( +\d+ +\d+) +(\d+|-) +(#x|-)((  |, ).*)?$', r'\1 # #', line)
        if loose:
            if re.match(r'^ {19}\d', line):  # the ranges of the not read line, as they fall
                continue
            line = re.sub(r'^(  (read|not read) +).*$', r'\1#', line)
            line = re.sub(r'^(  scan +)\d+ of ', r'\1# of ', line)
            line = re.sub(r'in the \d+\.\d MiB read', 'in the # MiB read', line)
            line = re.sub(r'(time limit of \d+ s reached: )\d+', r'\1#', line)
            # How far a scrape came before the limit.
            line = re.sub(r'^(  unreadable +)\d+ sectors?\b.*$', r'\1#', line)
            line = re.sub(r': \d+ unreadable sectors?$', ': # unreadable sectors', line)
            line = re.sub(r'cut short after \d+ of', 'cut short after # of', line)
        line = re.sub(r'^(  curve +).*$', r'\1~', line)
        # A capped drive under a loaded host can read one end slower: the word follows the
        # figures, which check_rotation holds to the inference.
        line = re.sub(r'(kB/s), (CLV|CAV|P-CAV|unclear)$', r'\1, ROTATION', line)
        out.append(line.rstrip())
    return '\n'.join(out) + '\n'


class Checker(drive_json.Checker):
    def __init__(self, out, expected):
        super().__init__()
        self.out = out
        self.expected = expected
        self.identity = True

    def read(self, name):
        path = f'{self.out}/{name}'
        return open(path, encoding='utf-8', errors='replace').read() if os.path.exists(path) else ''

    def screen(self, name, loose=False):
        got = normalize(self.read(f'{name}.txt'), loose, self.identity)
        want = open(f'{self.expected}/{name}.txt', encoding='utf-8').read()
        if not self.expect(got == want, f'{name}.txt differs from the expected screen'):
            sys.stderr.write(f'--- {name}.txt as normalized:\n{got}--- expected:\n{want}')

    def document(self, name):
        return self.load(f'{self.out}/{name}.json', f'{name}.json')

    def seconds(self, name):
        t1, t2 = self.read(f'{name}.time').split()
        return float(t2) - float(t1)

    def exit_code(self, name):
        m = re.search(r'^exit (\d+)$', self.read(f'{name}.txt'), re.M)
        return int(m.group(1)) if m else None

    def truly_read(self, name, drive='cd0'):
        """The sectors QEMU's drive read during a run (the monitor's counts before and after it,
        in the order of stats.order); None without them."""
        order = self.read('stats.order').split()
        counts = [int(m.group(1)) for m in re.finditer(drive + r': rd_bytes=(\d+)', self.read('monitor.log'))]
        marks = [i for i, n in enumerate(order) if n == name]
        if len(marks) != 2 or len(counts) != len(order):
            return None
        return (counts[marks[1]] - counts[marks[0]]) // 2048

    def failed_reads(self, device):
        return len([l for l in self.read('kernel.log').splitlines() if f'I/O error, dev {device},' in l])


def check_common(c, doc, name, exit_code):
    drive_json.check_common(c, doc, name, exit_code, 'Linux 6.')


def check_identity(c, drive, name, device):
    c.expect(drive['device'] == device, f'{name}: device')
    c.expect(drive['vendor'] == 'QEMU' and drive['model'] in ('QEMU DVD-ROM', 'QEMU CD-ROM') and
             drive['revision'] == '2.5+', f'{name}: identity {drive["vendor"]} {drive["model"]} {drive["revision"]}')


def check_stated(c, drive, name):
    """The capabilities page's speed on its own 1x: 176.4 kB/s for a CD (704 kB/s is 4x)."""
    one_x = {'CD': 176.4, 'DVD': 1385.0}[drive['medium']['family']]
    c.expect(abs(drive['max_read_speed_times_1x'] - drive['max_read_speed_kBps'] / one_x) < 0.01,
             f'{name}: {drive["max_read_speed_kBps"]} kB/s is {drive["max_read_speed_times_1x"]}x')


def check_zones_read(c, drive, name, sectors):
    """16 zones from the first sector to the last, each timed, every sector of them read."""
    zones = drive['zones']
    c.expect(drive['mode'] == 'zones' and len(zones) == ZONES, f'{name}: {len(zones)} zones')
    starts = [z['first_sector'] for z in zones]
    c.expect(starts == sorted(starts) and starts[0] <= 1024 and starts[-1] + zones[-1]['sectors'] <= sectors,
             f'{name}: zones from the first sector to the last')
    family_one_x = drive['medium']['one_x_bytes_per_second']
    for i, z in enumerate(zones):
        if not c.expect(z['timing'] == 'timed' and z['kBps'] > 0 and z['unreadable'] == 0, f'{name}: zone {i + 1}'):
            continue
        c.expect(abs(z['times_1x'] - z['kBps'] * 1000 / family_one_x) < 0.01, f'{name}: zone {i + 1} times 1x')
    c.expect(len(drive['sparkline']) == ZONES, f'{name}: sparkline')
    c.expect(drive['sectors_read'] == drive['planned_sectors'] and drive['not_read_count'] == 0,
             f'{name}: read {drive["sectors_read"]} of {drive["planned_sectors"]}')


def check_tested(c, drive, name):
    c.expect(drive['state'] == 'disc in' and drive['result'] == 'tested', f'{name}: result')
    m = drive['medium']
    c.expect(m['name'] == 'DVD-ROM' and m['family'] == 'DVD' and m['one_x_bytes_per_second'] == 1385000,
             f'{name}: medium {m}')
    c.expect(m['sectors'] == 524288 and m['sector_bytes'] == 2048, f'{name}: capacity')
    c.expect(drive['max_read_speed_kBps'] > 0 and drive['buffer_KiB'] > 0, f'{name}: capabilities')
    check_stated(c, drive, name)
    c.expect(drive['first_access_ms'] > 0, f'{name}: first access')
    check_zones_read(c, drive, name, m['sectors'])
    a = drive['access']
    for kind, reads in (('random', 100), ('third_stroke', 20), ('full_stroke', 20)):
        s = a[kind]
        c.expect(s['reads'] == reads and 0 < s['average_ms'] <= s['worst_ms'], f'{name}: access {kind} {s}')
    c.expect(drive['unreadable_count'] == 0 and drive['unreadable_ranges'] == [], f'{name}: unreadable')


def check_dd(c, drive):
    """Every zone's speed against dd's over exactly its span, and against the drive's cap."""
    rows = [line.split() for line in c.read('dd.txt').splitlines()]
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


def check_main(c):
    """sr0 a 1 GiB disc, sr1 empty: the test whole, both drives, no access, standard output,
    the tray opened."""
    # two and player: standard output and standard error apart (NAME-err).
    for name in ('one', 'two', 'two-err', 'player', 'player-err', 'stdout'):
        c.screen(name)
    c.screen('eject', loose=True)
    one = c.document('one')
    if one:
        check_common(c, one, 'one', 0)
        c.expect(len(one['drives']) == 1, 'one: one drive')
        check_identity(c, one['drives'][0], 'one', '/dev/sr0')
        check_tested(c, one['drives'][0], 'one')
        check_rotation(c, one['drives'][0], 'one')
        check_dd(c, one['drives'][0])
    tenths = re.findall(r'speed across the disc (\d+)%, \d+:\d\d left, 0 unreadable', c.read('one.txt'))
    c.expect([int(t) // 10 for t in tenths] == list(range(1, 10)), f'one: a line at every tenth in plain output {tenths}')
    two = c.document('two')
    if two:
        check_common(c, two, 'two', 3)
        if c.expect([d['device'] for d in two['drives']] == ['/dev/sr0', '/dev/sr1'], 'two: both drives'):
            check_identity(c, two['drives'][0], 'two', '/dev/sr0')
            check_tested(c, two['drives'][0], 'two')
            empty = two['drives'][1]
            check_identity(c, empty, 'two', '/dev/sr1')
            c.expect(empty['state'] == 'no disc' and empty['result'] == 'not tested', 'two: sr1 not tested')
            c.expect('zones' not in empty, 'two: no figures for an empty drive')
            peers.check_peers(c, c.out, two, 'two', 0)
    player = c.document('player')
    if player:
        check_common(c, player, 'player', 4)
        for d, dev in zip(player['drives'], ('/dev/sr0', '/dev/sr1')):
            check_identity(c, d, 'player', dev)
            c.expect(d['result'] == 'no access' and 'cdrom group' in d['note'], f'player: {d["note"]}')
    stdout = c.document('stdout')
    if stdout:
        check_common(c, stdout, 'stdout', 3)
        c.expect([d['state'] for d in stdout['drives']] == ['no disc'], 'stdout: the empty drive')
    eject = c.document('eject')
    if eject:
        check_common(c, eject, 'eject', 3)
        d = eject['drives'][0]
        c.expect(d['result'] == 'test ended', 'eject: test ended')
        c.expect(d['note'] == 'disc ejected or drive not ready during the test', 'eject: note')
        measured = [z['measured'] for z in d['zones']]
        c.expect(0 < measured.count(True) < ZONES and measured == sorted(measured, reverse=True),
                 f'eject: zones measured up to the ejection {measured}')
        c.expect(d['access']['random']['reads'] == 0, 'eject: no access times after it')
        c.expect(d['not_read_count'] > 0 and d['sectors_read'] + d['not_read_count'] == d['planned_sectors'],
                 'eject: what was not read is not read')
    c.expect(c.failed_reads('sr1') == 0, 'the empty drive was never read: no I/O error on sr1')
    # The read in flight when the tray opened fails; the test asks no more of the drive.
    c.expect(c.failed_reads('sr0') == 1, f'one failed read on sr0, not {c.failed_reads("sr0")}')


def check_unplugged(c):
    """Two SCSI drives; sr0 unplugged from the monitor during its zones."""
    c.screen('unplugged', loose=True)
    doc = c.document('unplugged')
    if not doc:
        return
    check_common(c, doc, 'unplugged', 3)
    peers.check_peers(c, c.out, doc, 'unplugged', 2)
    gone, other = doc['drives']
    c.expect(gone['result'] == 'test ended' and gone['note'] == 'the drive went away during the test',
             f'unplugged: sr0 {gone["result"]}: {gone["note"]}')
    measured = [z['measured'] for z in gone['zones']]
    c.expect(0 < measured.count(True) < ZONES, f'unplugged: sr0 zones {measured}')
    c.expect(other['device'] == '/dev/sr1' and other['result'] == 'tested', 'unplugged: sr1 tested after it')
    c.expect(other['model'] == 'QEMU CD-ROM' and all(z['timing'] == 'timed' for z in other['zones']),
             'unplugged: sr1 zones')


def check_listed(c, drive, name, bad, whole):
    """Every sector listed unreadable is one that fails; none that fails counts as read; what
    is read, unreadable and not read adds up."""
    listed = set()
    for r in drive['unreadable_ranges']:
        listed |= set(range(r['first'], r['last'] + 1))
        c.expect(r['count'] == r['last'] - r['first'] + 1, f'{name}: range {r}')
    c.expect(listed <= bad, f'{name}: listed as unreadable but readable: {sorted(listed - bad)[:10]}')
    c.expect(len(listed) == drive['unreadable_count'], f'{name}: the count is of the ranges')
    not_read = set()
    for r in drive['not_read_ranges']:
        not_read |= set(range(r['first'], r['last'] + 1))
    c.expect(drive['unreadable_ranges_total'] == len(drive['unreadable_ranges']) and
             drive['not_read_ranges_total'] == len(drive['not_read_ranges']), f'{name}: every range listed')
    if whole:
        c.expect(bad <= listed | not_read, f'{name}: a bad sector counted read: {sorted(bad - listed - not_read)[:10]}')
        c.expect(drive['sectors_read'] + len(listed) + len(not_read) == DISC, f'{name}: read, unreadable, not read')


def check_faults(c):
    """Four 256 MiB discs, each tested with its zones and then scanned (faults.sh)."""
    for mode in ('zones', 'scan'):
        clean = None
        for n in range(4):
            name = f'{mode}{n}'
            # Where the scrape of the run of 1,000 stops falls with the time limit.
            c.screen(name, loose=n == 2 or (n == 3 and mode == 'scan'))
            doc = c.document(name)
            if not doc:
                continue
            d = doc['drives'][0]
            exit_code = 0 if n == 0 else 1
            c.expect(c.exit_code(name) == exit_code, f'{name}: exit {c.exit_code(name)}')
            check_common(c, doc, name, exit_code)
            check_stated(c, d, name)
            c.expect(d['result'] == 'tested', f'{name}: {d["result"]}')
            check_listed(c, d, name, BAD[n], mode == 'scan')
            if n == 0:
                clean = c.seconds(name)
            elif n >= 2 and clean is not None:
                over = c.seconds(name) - clean
                print(f'{name}: {over:+.1f} s over the clean disc, {c.failed_reads(f"sr{n}")} failed reads in all')
                c.expect(c.seconds(name) <= d['time_limit_s'] + PAST_LIMIT,
                         f'{name}: {c.seconds(name):.1f} s, past its limit of {d["time_limit_s"]} s')
            if mode == 'zones':
                zones = d['zones']
                # Sectors 0 and 16 lie in zone 1's untimed lead: listed, and the zone keeps its speed.
                c.expect(zones[0]['timing'] == 'timed', f'{name}: zone 1 {zones[0]["timing"]}')
                expected_bad = {1: 15, 2: 1}.get(n)
                for i, z in enumerate(zones):
                    want = 'failed reads' if i == expected_bad else 'timed'
                    c.expect(z['timing'] == want, f'{name}: zone {i + 1} {z["timing"]}, not {want}')
            else:
                samples = d['samples']
                c.expect(samples[0]['timing'] == 'lead' and all(s['timing'] != 'not read' for s in samples),
                         f'{name}: samples')
                c.expect(d['not_read_count'] == 0 or n >= 2, f'{name}: not read {d["not_read_count"]}')
    # A run of 1,000: its ends found unreadable, what lies between scraped from its start while
    # the limit allows, the rest not read.
    for name in ('zones2', 'scan2', 'scan3'):
        doc = c.document(name)
        if doc:
            d = doc['drives'][0]
            first = 10000 if name.endswith('2') else 22000
            listed = set()
            for r in d['unreadable_ranges']:
                listed |= set(range(r['first'], r['last'] + 1))
            c.expect({first, first + 999} <= listed, f'{name}: the ends {first}, {first + 999} listed')
            c.expect(d['unreadable_ranges'][0]['first'] == first and d['unreadable_ranges'][0]['count'] > 2,
                     f'{name}: the scrape went on from the start {d["unreadable_ranges"][:2]}')


def check_failing(c):
    """A disc where every read fails, with its zones and scanned; discs of 1, 32, 224 sectors."""
    for name, mode in (('failzones', 'zones'), ('failscan', 'scan')):
        # The scrape goes on until the time limit: how far it came varies.
        c.screen(name, loose=True)
        doc = c.document(name)
        if not doc:
            continue
        d = doc['drives'][0]
        took = c.seconds(name)
        print(f'{name}: every read failing took {took:.1f} s')
        c.expect(took <= ALL_FAILING, f'{name}: took {took:.0f} s')
        c.expect(c.exit_code(name) == 1, f'{name}: exit {c.exit_code(name)}')
        check_common(c, doc, name, 1)
        c.expect(d['result'] == 'tested' and d['sectors_read'] == 0, f'{name}: {d["result"]} {d["sectors_read"]}')
        c.expect(d['not_read_count'] + d['unreadable_count'] >= d['planned_sectors'], f'{name}: nothing read')
        c.expect(all(x['kBps'] is None for x in d['zones'] + d['samples']), f'{name}: no speed')
        # On Linux the map follows every range of it: none joined.
        c.expect(d['map_coarsened'] is False and '(damaged in too many places' not in c.read(f'{name}.txt'),
                 f'{name}: map coarsened {d["map_coarsened"]}')
    for n in (1, 32, 224):
        for name in (f'small{n}', f'smallscan{n}'):
            c.screen(name)
            doc = c.document(name)
            if not doc:
                continue
            d = doc['drives'][0]
            check_common(c, doc, name, 0)
            c.expect(d['medium']['sectors'] == n, f'{name}: {d["medium"]["sectors"]} sectors')
            c.expect(d['result'] == 'too small to time' and d['sectors_read'] == n, f'{name}: {d["result"]}')
            c.expect(all(x['kBps'] is None for x in d['zones'] + d['samples']), f'{name}: no speed figure')
            c.expect(d['rotation'] in ('too few zones', 'too few samples') and d['outer_to_inner'] is None,
                     f'{name}: {d["rotation"]}')
            c.expect(d['access']['state'] == 'disc too small', f'{name}: access {d["access"]["state"]}')


def check_interrupts(c):
    """Signals during the zones and the same command again; documents that cannot be
    written; the command line's smaller points (interrupts.sh)."""
    for sig, code, what in (('INT', 255, 'Ctrl-C'), ('TERM', 143, 'SIGTERM'), ('HUP', 129, 'SIGHUP')):
        name = f'sig{sig}'
        c.screen(name, loose=True)
        c.screen(f'{name}again')
        c.expect(c.exit_code(name) == code, f'{name}: exit {c.exit_code(name)}')
        doc = c.document(name)
        if doc:
            check_common(c, doc, name, code)
            d = doc['drives'][0]
            c.expect(doc['interrupted'] == what and d['result'] == 'interrupted' and d['note'] == what,
                     f'{name}: {doc["interrupted"]} {d["result"]} {d["note"]}')
            timings = [z['timing'] for z in d['zones']]
            c.expect(timings[0] == 'timed' and timings[-1] == 'not read', f'{name}: zones {timings}')
            c.expect(d['sectors_read'] + d['not_read_count'] == d['planned_sectors'], f'{name}: read and not read')
        # The same command again is not stopped by what the first left: it goes beside it.
        c.expect(c.exit_code(f'{name}again') == 0, f'{name}again: exit {c.exit_code(f"{name}again")}')
        again = c.document(f'{name}-1')
        if again:
            check_common(c, again, f'{name}-1', 0)
            c.expect(again['drives'][0]['result'] == 'tested', f'{name}-1: {again["drives"][0]["result"]}')
    for name, code in (('readonly', 6), ('full', 6), ('fullagain', 6), ('devfull', 6), ('equals', 0), ('empty', 2),
                       ('twice', 0)):
        c.screen(name)
        c.expect(c.exit_code(name) == code, f'{name}: exit {c.exit_code(name)}, not {code}')
    c.expect(c.read('readonly.ls').split() == [], 'readonly: no file made')
    c.expect(c.read('full.ls').split() == ['filler'] and c.read('fullagain.ls').split() == ['filler'],
             'full: the unfinished document removed, each time')
    # The report lost with standard output; the status lines on standard error, then the reason.
    stdoutfull = c.read('stdoutfull.err')
    c.expect(c.exit_code('stdoutfull') == 6 and re.match(r'\d+:\d\d:\d\d\.\d\d testing 1 drive\n', stdoutfull) and
             stdoutfull.endswith('\n\nkorvo-drive: the report could not be written whole\n') and
             '  result ' not in stdoutfull,
             f'stdoutfull: exit {c.exit_code("stdoutfull")}: {stdoutfull}')
    equals = c.document('equals')
    if equals:
        c.expect(equals['zone_bytes'] == 4 * 1024 * 1024 and equals['random_start_value'] == 3, 'equals: the values')
    twice = c.document('twice')
    if twice:
        c.expect(len(twice['drives']) == 1, f'twice: {len(twice["drives"])} drives')


def check_scan(c):
    """The whole disc scanned and read by dd: the scan's reading within 3 % of dd's."""
    if os.environ.get('KORVO_SCAN_MIB', '128') == '128':  # the screen of CI's disc
        c.screen('scan')
    doc = c.document('scan')
    if not doc:
        return
    d = doc['drives'][0]
    check_common(c, doc, 'scan', 0)
    sectors = d['medium']['sectors']
    samples = d['samples']
    c.expect(d['sectors_read'] == sectors and d['not_read_count'] == 0, 'scan: every sector read')
    c.expect(samples[-1]['first_sector'] + samples[-1]['sectors'] == sectors, 'scan: the samples reach the end')
    timed = [s['kBps'] for s in samples if s['timing'] == 'timed']
    c.expect(len(timed) >= len(samples) - 2, f'scan: {len(timed)} of {len(samples)} samples timed')
    c.expect(d['rotation'] == 'CLV', f'scan: {d["rotation"]} on a capped drive')
    t1, t2 = c.read('dd.time').split()
    dd = float(t2) - float(t1)
    scan = d['read_time_ms'] / 1000
    whole = c.seconds('scan')
    print(f'scan of {sectors} sectors: {scan:.2f} s reading ({whole:.2f} s the whole run), dd {dd:.2f} s: '
          f'{scan / dd:.4f} of dd; the cap alone {sectors * 2048 / SCAN_CAP:.2f} s')
    c.expect(abs(scan / dd - 1) <= 0.03, f'scan: {scan:.2f} s against dd {dd:.2f} s')
    check_burst_and_processor(c, d)
    check_saved(c, d)


def check_burst_and_processor(c, d):
    """The burst reaches the drive, not a cache of the system: QEMU's drive keeps no buffer and
    reads every request from its image through the cap, so its burst is the cap's, not the page
    cache's gigabytes a second. The processor's share lies between 0 and 100 %."""
    b = d['burst']
    cap = SCAN_CAP / 1000
    c.expect(b['state'] == 'measured' and b['reads'] >= 8 and b['sectors_per_read'] == 32, f'scan: burst {b}')
    if b['kBps']:
        print(f'burst rate {b["kBps"]} kB/s on a drive capped at {cap:.0f} kB/s; CPU {d["cpu_percent"]} %')
        c.expect(0.5 * cap <= b['kBps'] <= 3 * cap, f'scan: burst {b["kBps"]} kB/s against the cap {cap:.0f}')
    c.expect(d['cpu_percent'] is not None and 0 <= d['cpu_percent'] <= 100, f'scan: CPU {d["cpu_percent"]}')


def report_part(screen):
    """The report of a run's screen: what follows the blank line after the status lines, less the
    exit line."""
    body = screen.split('\n\n', 1)[1] if '\n\n' in screen else ''
    return re.sub(r'exit \d+\n$', '', body)


def check_saved(c, d):
    """The run read again: its report as the run printed it, its picture the run's, the run against
    itself all ratios 1.00; a cut and a foreign document refused with exit 7."""
    run = report_part(c.read('scan.txt'))
    again = c.read('report.txt')
    c.expect(c.exit_code('report') == 0 and again == run + 'exit 0\n', 'report: the run\'s report again')
    c.expect(c.read('again.svg') == c.read('scan.svg') != '', 'report: the run\'s picture again')
    both = c.read('compare.txt')
    ratios = re.findall(r'^ +\d+ +\d+ +(?:\d+|-) +(?:\d+|-) +(\S+)$', both, re.M)
    c.expect(c.exit_code('compare') == 0 and len(ratios) == len(d['samples']) and
             all(r in ('1.00', '-') for r in ratios) and ratios.count('1.00') >= len(ratios) - 2,
             f'compare: {len(ratios)} rows, ratios {sorted(set(ratios))}')
    c.expect('  only in A        none\n  only in B        none\n' in both, 'compare: nothing found by one alone')
    c.expect('stroke-dasharray' in c.read('both.svg'), 'compare: both curves drawn')
    for name, why in (('cut', 'not JSON, or cut short'), ('foreign', 'no korvo-drive document')):
        c.expect(c.exit_code(name) == 7 and f'/work/{name}.json: {why}' in c.read(f'{name}.txt'),
                 f'{name}: exit {c.exit_code(name)}: {c.read(name + ".txt")!r}')


def check_cut_short(c, d, name, capacity):
    """A test that ended during its first pass: what it read is that pass's, every sector of it
    the drive truly read (and the first access), none unreadable, the rest not tried, no
    figure of what came after, no rotation from a part of the disc."""
    read, passed = d['sectors_read'], d['pass_sectors']
    c.expect(read == passed and 0 < read < capacity, f'{name}: read {read}, the pass {passed}')
    truly = c.truly_read(name)
    c.expect(truly == 1 + passed, f'{name}: the drive read {truly} sectors, the document {passed} and the first access')
    c.expect(d['unreadable_count'] == 0 and d['not_read_count'] == capacity - read, f'{name}: unreadable, not read')
    c.expect([(r['first'], r['last'], r['in_failed_reads']) for r in d['not_read_ranges']] == [(read, capacity - 1, False)],
             f'{name}: not read {d["not_read_ranges"]}')
    c.expect(d['access']['state'] == 'not reached' and d['access']['random']['average_ms'] is None,
             f'{name}: access {d["access"]}')
    c.expect(d['burst']['state'] == 'not reached', f'{name}: burst {d["burst"]}')
    c.expect(d['rotation'] in ('too little of the disc', 'too few zones') and d['outer_to_inner'] is None,
             f'{name}: rotation {d["rotation"]}')
    report = c.read(f'{name}.txt')
    if d['mode'] == 'scan':
        c.expect(f'  scan             {passed} of {capacity} sectors in ' in report, f'{name}: the scan line')
    c.expect(f'  unreadable       none in the {read * 2048 / 1048576:.1f} MiB read\n' in report, f'{name}: the MiB read')
    c.expect('  access times     not reached\n' in report and '0.00 ms' not in report, f'{name}: access not reached')


CHANGED = 65536  # the changes and endings boots' disc, sectors


def check_changes(c):
    """The disc changed during the scan and the zones, to a smaller one and to itself: each
    ends as an eject does, with what was read before the change (changes.sh)."""
    for name in ('scansmaller', 'scansame', 'zonessmaller', 'zonessame'):
        c.screen(name, loose=True)
        c.expect(c.exit_code(name) == 3, f'{name}: exit {c.exit_code(name)}')
        doc = c.document(name)
        if not doc:
            continue
        check_common(c, doc, name, 3)
        d = doc['drives'][0]
        c.expect(d['result'] == 'test ended' and d['note'] == 'the disc was changed during the test',
                 f'{name}: {d["result"]}: {d["note"]}')
        check_cut_short(c, d, name, CHANGED)


def check_endings(c):
    """The time limit on a scan and on zones, a hang-up at the scan's first tenth, a
    termination during the burst (endings.sh)."""
    for name, code in (('limitscan', 1), ('limitzones', 1), ('hupscan', 129), ('termburst', 143)):
        c.screen(name, loose=True)
        c.expect(c.exit_code(name) == code, f'{name}: exit {c.exit_code(name)}')
        doc = c.document(name)
        if not doc:
            continue
        check_common(c, doc, name, code)
        d = doc['drives'][0]
        if name != 'termburst':
            note = 'SIGHUP' if name == 'hupscan' else 'time limit of 1 s reached'
            c.expect(d['note'] == note, f'{name}: note {d["note"]}')
            check_cut_short(c, d, name, CHANGED)
            continue
        b = d['burst']
        c.expect(d['result'] == 'interrupted' and d['sectors_read'] == CHANGED, f'{name}: {d["result"]}')
        c.expect(b['state'] == 'cut short' and b['reads'] < 8 and b['kBps'] is None, f'{name}: burst {b}')
        c.expect(f'  burst rate       not measured: cut short after {b["reads"]} of at least 8 reads\n' in
                 c.read(f'{name}.txt'), f'{name}: the burst line')
        a = d['access']
        c.expect(a['state'] == 'measured' and [a[k]['reads'] for k in ('random', 'third_stroke', 'full_stroke')] ==
                 [100, 20, 20], f'{name}: access {a}')
        # The first access, the zones, the access times and their three first reads, the
        # burst's request filled and read again.
        want = 1 + CHANGED + 140 + 3 + (1 + b['reads']) * 32
        truly = c.truly_read(name)
        c.expect(truly == want, f'{name}: the drive read {truly} sectors, the document gives {want}')


SCATTERED = set(range(2500, 98304, 2500))  # the scattered boot's sr0 (run.sh)


def check_scattered(c):
    """A 192 MiB disc with 39 unreadable sectors apart, scanned: every one listed and drawn,
    the curve kept; read again, compared with the disc clean and with another (scattered.sh)."""
    for name in ('scattered', 'clean', 'other'):
        c.screen(name)
    docs = {name: c.document(name) for name in ('scattered', 'clean', 'other')}
    d = docs['scattered'] and docs['scattered']['drives'][0]
    clean = docs['clean'] and docs['clean']['drives'][0]
    if not d or not clean:
        return
    check_common(c, docs['scattered'], 'scattered', 1)
    listed = set()
    for r in d['unreadable_ranges']:
        listed |= set(range(r['first'], r['last'] + 1))
    c.expect(listed == SCATTERED and d['unreadable_count'] == 39 and d['unreadable_ranges_total'] == 39,
             f'scattered: {len(listed)} listed, {sorted(listed ^ SCATTERED)[:5]} not as the rules fail them')
    c.expect(d['not_read_count'] == 0 and d['sectors_read'] == 98304 - 39, f'scattered: read {d["sectors_read"]}')
    beyond = [s for s in d['samples'] if s['timing'] != 'lead']
    speeds = sorted(s['kBps'] for s in beyond if s['timing'] == 'timed')
    clean_speeds = sorted(s['kBps'] for s in clean['samples'] if s['timing'] == 'timed')
    median, clean_median = speeds[len(speeds) // 2], clean_speeds[len(clean_speeds) // 2]
    print(f'scattered: {len(speeds)} of {len(beyond)} samples beyond the lead have a speed, median {median} kB/s '
          f'({min(speeds)} to {max(speeds)}), clean {clean_median} ({min(clean_speeds)} to {max(clean_speeds)})')
    c.expect(len(speeds) >= 0.9 * len(beyond), f'scattered: {len(speeds)} of {len(beyond)} samples with a speed')
    c.expect(abs(median / clean_median - 1) <= 0.05, f'scattered: median {median} against the clean {clean_median}')
    # The curve keeps its shape: the emulated drive's cap lets its speed wander by a fifth from
    # request to request (the clean disc's samples too), so nine in ten within a quarter.
    near = [v for v in speeds if abs(v / clean_median - 1) <= 0.25]
    c.expect(len(near) >= 0.9 * len(speeds),
             f'scattered: {len(near)} of {len(speeds)} speeds within a quarter of the clean {clean_median} kB/s')
    marks = c.read('scattered.svg').count('fill="#c62828"')
    c.expect(marks == 39 + 1, f'scattered: {marks - 1} unreadable ranges drawn')
    c.expect(c.exit_code('again') == 0 and c.read('again.txt') == report_part(c.read('scattered.txt')) + 'exit 0\n',
             'again: the run\'s report again')
    against = c.read('against.txt')
    only = re.search(r'  only in B        39 sectors:(.*?)\n\n', against, re.S)
    c.expect(c.exit_code('against') == 0 and '  only in A        none\n' in against and only is not None and
             set(int(n) for n in re.findall(r'\d+', only.group(1))) == SCATTERED, 'against: only in B all 39')
    c.expect('disc             not the same' not in against and 'stroke-dasharray' in c.read('against.svg'),
             'against: the same disc, both curves drawn')
    different = c.read('different.txt')
    firsts = [int(m) for m in re.findall(r'^ +\d+ +(\d+) +(?:\d+|-) +(?:\d+|-) +\S+$', different, re.M)]
    c.expect(c.exit_code('different') == 0 and
             '  disc             not the same: compared over sectors 0 to 65535, which both hold\n' in different and
             firsts and max(firsts) < 65536, f'different: {max(firsts or [0])} the last span compared')

MAPS_DISC = 32768  # the maps boot's sr0 and sr1 (run.sh), sectors; its sr2 holds 24576
MAPS_SINGLE = {16, 5000, 20000, 25001, 32767}
MAPS_BAD = MAPS_SINGLE | set(range(10000, 11000))
MAPS_FEWER = MAPS_SINGLE | set(range(10000, 10200))  # sr3's, where runs are broken and resumed
# What a run reads beyond what its map leaves: the first access, the access times' reads and the
# burst's, at most 64 of 32 sectors.
MAPS_SLACK = 1 + 143 + 64 * 32 + 64


def map_blocks(c, name):
    """NAME.map read as ddrescue's format has it, covering the disc whole; None, said, when not."""
    text = c.read(f'{name}.map')
    if not c.expect(text != '', f'{name}: no map'):
        return None
    try:
        _, blocks = disc_maps.parse(text)
    except disc_maps.MapError as e:
        c.expect(False, f'{name}.map is no map in ddrescue\'s format: {e}')
        return None
    covered = sum(n for _, n, _ in blocks)
    return blocks if c.expect(covered == MAPS_DISC, f'{name}.map covers {covered} sectors, not {MAPS_DISC}') else None


def check_finished(c, name, blocks, failing):
    """A map of a damaged disc read to its end: its unreadable sectors those the rules fail,
    nothing left untried or unfinished."""
    bad = disc_maps.sectors_of(blocks, '-')
    n = disc_maps.counts(blocks)
    c.expect(bad == failing, f'{name}: {len(bad)} sectors unreadable in the map, these not as the rules fail them: '
             f'{sorted(bad ^ failing)[:10]}')
    c.expect(n['?'] == n['*'] == n['/'] == 0, f'{name}: the map leaves sectors unfinished: {n}')


def ddrescue(c, what, *args):
    """ddrescue or ddrescuelog run on the host in the boot's folder; its standard output, None
    when it failed."""
    p = subprocess.run(list(args), cwd=c.out, capture_output=True, text=True)
    c.expect(p.returncode == 0, f'{what}: {" ".join(args)} ended with {p.returncode}: {p.stderr.strip()[-300:]}')
    return p.stdout if p.returncode == 0 else None


def unpacked(c, name, whole=True):
    """NAME.img.gz, as the guest gzipped it, unpacked beside it: its path, None without it or,
    when whole, when it is not the disc's size."""
    path = f'{c.out}/{name}.img'
    try:
        with gzip.open(f'{path}.gz') as src, open(path, 'wb') as dst:
            shutil.copyfileobj(src, dst)
    except OSError as e:
        c.expect(False, f'{name}: no image: {e}')
        return None
    size = os.path.getsize(path)
    # A hole at the end is the disc's size all the same.
    return path if not whole or c.expect(size == MAPS_DISC * disc_maps.SECTOR, f'{name}: the image holds {size} bytes') else None


def check_agrees(c, name, image, blocks, clean):
    """An image and its map agree: every sector read is the disc's, every other either the
    disc's (written, not yet marked) or zero."""
    read = disc_maps.sectors_of(blocks, '+')
    wrong, stray = [], []
    zero = bytes(disc_maps.SECTOR)
    with open(image, 'rb') as img, open(clean, 'rb') as disc:
        for lba in range(MAPS_DISC):
            got, want = img.read(disc_maps.SECTOR), disc.read(disc_maps.SECTOR)
            got = got.ljust(disc_maps.SECTOR, b'\0')
            if lba in read and got != want:
                wrong.append(lba)
            elif lba not in read and got not in (want, zero):
                stray.append(lba)
    c.expect(not wrong, f'{name}: {len(wrong)} sectors marked read differ from the disc: {wrong[:10]}')
    c.expect(not stray, f'{name}: {len(stray)} sectors not read hold neither zeros nor the disc: {stray[:10]}')


def same_file(a, b):
    return os.path.exists(a) and os.path.exists(b) and filecmp.cmp(a, b, shallow=False)


def check_ddrescue(c, name, image, clean, retry):
    """ddrescue goes on from NAME's map and image against the clean disc: the image ends equal to
    the disc, but for the sectors the map gave up on when ddrescue is not told to retry them."""
    given = map_blocks(c, name)
    if given is None:
        return
    shutil.copy(f'{c.out}/{name}.map', f'{c.out}/{name}.ddrescue.map')
    ddrescue(c, f'{name}: ddrescue', 'ddrescue', '-q', '-b2048', *(['-r1'] if retry else []), clean, image,
             f'{name}.ddrescue.map')
    if retry:
        c.expect(same_file(image, clean), f'{name}: ddrescue -r1 from the map left an image unlike the disc')
        left = ddrescue(c, f'{name}: ddrescuelog', 'ddrescuelog', '-b2048', '-l?*/-', f'{name}.ddrescue.map')
        c.expect(left == '', f'{name}: ddrescue left sectors unfinished: {(left or "").split()[:10]}')
    else:
        gave_up = disc_maps.sectors_of(given, '-')
        c.expect(disc_maps.zeroed_hash(clean, gave_up) == disc_maps.zeroed_hash(image, set()),
                 f'{name}: ddrescue from the map left an image unlike the disc less its {len(gave_up)} unreadable')


def check_maps(c):
    """The map and the image: a whole run, refusals, runs interrupted and killed and resumed, a
    map of ddrescue's half done; ddrescue going on from korvo-drive's (maps.sh)."""
    clean = f'{c.out}/clean.disc'
    disc_maps.write_disc(clean, MAPS_DISC)
    try:
        check_maps_runs(c, clean)
    finally:
        for f in os.listdir(c.out):
            if f.endswith(('.img', '.disc')):
                os.remove(f'{c.out}/{f}')


def check_maps_runs(c, clean):
    expected = disc_maps.zeroed_hash(clean, MAPS_BAD)
    doc = c.document('whole')
    if doc:
        d = doc['drives'][0]
        check_common(c, doc, 'whole', 1)
        c.expect(c.exit_code('whole') == 1, f'whole: exit {c.exit_code("whole")}')
        print(f'whole: {d["unreadable_count"]} unreadable, {d["not_read_count"]} not read in {c.seconds("whole"):.1f} s')
        c.expect(d['unreadable_count'] == len(MAPS_BAD) and d['not_read_count'] == 0 and
                 d['sectors_read'] == MAPS_DISC - len(MAPS_BAD),
                 f'whole: {d["unreadable_count"]} unreadable, {d["not_read_count"]} not read, {d["sectors_read"]} read')
    whole = map_blocks(c, 'whole')
    if whole:
        check_finished(c, 'whole', whole, MAPS_BAD)
    c.expect(c.read('whole.sha').strip() == expected, 'whole: the image is not the disc with its unreadable sectors zeroed')
    listed = ddrescue(c, 'whole: ddrescuelog', 'ddrescuelog', '-b2048', '-l-', 'whole.map')
    if listed is not None:
        got = {int(n) for n in listed.split()}
        c.expect(got == MAPS_BAD, f'whole: ddrescuelog lists {len(got)} bad sectors, these not as the rules fail them: '
                 f'{sorted(got ^ MAPS_BAD)[:10]}')
    image = unpacked(c, 'whole')
    if image:
        check_ddrescue(c, 'whole', image, clean, retry=True)

    # A map or an image of another disc (by its size, by the disc its comment names), a file that
    # is no map, a map that cannot be written.
    c.expect(c.read('othername.labelled').strip() == '1', 'whole: the map has no comment line "# korvo-drive disc: ..."')
    kept = {'notmap.map', 'otherimage.img', 'otherimage.img.map', 'othermap.map', 'othername.map'}
    for name, path in (('othermap', 'refuse/othermap.map'), ('otherimage', 'refuse/otherimage.img'),
                       ('othername', 'refuse/othername.map'), ('notmap', 'refuse/notmap.map'),
                       ('readonly', 'readonly/new.map')):
        screen = c.read(f'{name}.txt')
        c.expect(c.exit_code(name) == 8 and f'/work/{path}' in screen, f'{name}: exit {c.exit_code(name)}: {screen!r}')
        before = c.read(f'{name}.before')
        c.expect(before != '' and before == c.read(f'{name}.after'), f'{name}: the files changed')
        left = set(c.read(f'{name}.ls').split()) - {'/work/refuse:', '/work/readonly:'}
        c.expect(left == kept, f'{name}: the folders differ from what was there by {sorted(left ^ kept)}')

    # sr3 unbroken, then broken and resumed.
    fewer = disc_maps.zeroed_hash(clean, MAPS_FEWER)
    unbroken = map_blocks(c, 'unbroken')
    c.expect(c.exit_code('unbroken') == 1, f'unbroken: exit {c.exit_code("unbroken")}')
    if unbroken:
        check_finished(c, 'unbroken', unbroken, MAPS_FEWER)
    c.expect(c.read('unbroken.sha').strip() == fewer, 'unbroken: the image is not the disc with its unreadable '
             'sectors zeroed')
    for name, code, signal in (('int', 255, 'Ctrl-C'), ('kill', None, 'SIGKILL')):
        c.expect(code is None or c.exit_code(name) == code, f'{name}: exit {c.exit_code(name)}')
        cut = map_blocks(c, name)
        if cut:
            n = disc_maps.counts(cut)
            print(f'{name}: after {signal} the map holds {n}')
            # Written every few seconds: at least what the first third of the run read, and for
            # the run killed 9 s into the scraping, some of what that found.
            c.expect(n['+'] >= MAPS_DISC * 0.3 and n['+'] + n['-'] < MAPS_DISC and (name != 'kill' or n['-'] >= 20),
                     f'{name}: after {signal} the map holds {n}')
            image = unpacked(c, name)
            if image:
                check_agrees(c, name, image, cut, clean)
                if name == 'kill':
                    check_ddrescue(c, name, image, clean, retry=False)
        again = f'{name}again'
        c.expect(c.exit_code(again) == 1, f'{again}: exit {c.exit_code(again)}')
        blocks = map_blocks(c, again)
        if blocks:
            check_finished(c, again, blocks, MAPS_FEWER)
            c.expect(unbroken is None or blocks == unbroken, f'{again}: the map is not the unbroken run\'s')
        c.expect(c.read(f'{again}.sha').strip() == fewer, f'{again}: the image is not the unbroken run\'s')
        truly = c.truly_read(again, 'cd3')
        if cut and c.expect(truly is not None, f'{again}: no count of QEMU\'s of what the drive read'):
            rest = MAPS_DISC - disc_maps.counts(cut)['+']
            print(f'{again}: the drive read {truly} sectors, the map left {rest}')
            c.expect(truly <= rest + MAPS_SLACK, f'{again}: the drive read {truly} sectors, the map left {rest}')

    # The map ddrescue's tool wrote, half read: only the rest read, in about half the time.
    half, whole_run = c.truly_read('half', 'cd1'), c.truly_read('clean', 'cd1')
    c.expect(c.exit_code('half') == 0 and c.exit_code('clean') == 0,
             f'half, clean: exit {c.exit_code("half")}, {c.exit_code("clean")}')
    for name in ('half', 'clean'):
        blocks = map_blocks(c, name)
        if blocks:
            n = disc_maps.counts(blocks)
            c.expect(n['+'] == MAPS_DISC, f'{name}: the map of the clean disc holds {n}')
    if c.expect(half is not None and whole_run is not None, 'half, clean: no count of QEMU\'s of what the drive read'):
        took, took_whole = c.seconds('half'), c.seconds('clean')
        print(f'half: the drive read {half} sectors in {took:.1f} s, the whole run {whole_run} in {took_whole:.1f} s')
        c.expect(MAPS_DISC // 2 <= half <= MAPS_DISC // 2 + MAPS_SLACK, f'half: the drive read {half} sectors')
        c.expect(MAPS_DISC <= whole_run <= MAPS_DISC + MAPS_SLACK, f'clean: the drive read {whole_run} sectors')
        c.expect(took <= 0.8 * took_whole, f'half: {took:.1f} s, the whole run {took_whole:.1f} s')
    check_full_image(c)


def check_full_image(c):
    """An image on a file system that fills up: the run stops as one whose file cannot be written
    does (exit 8, the image named), and its map marks read only sectors the image holds."""
    screen = c.read('fullimage.txt')
    c.expect(c.exit_code('fullimage') == 8 and '/work/small/full.img' in screen,
             f'fullimage: exit {c.exit_code("fullimage")}: {screen[-400:]!r}')
    doc = c.document('fullimage')
    if doc:
        d = doc['drives'][0]
        c.expect(d['result'] == 'test ended' and d['sectors_read'] + d['not_read_count'] == MAPS_DISC,
                 f'fullimage: {d["result"]}: {d["note"]}, {d["sectors_read"]} read')
    blocks = map_blocks(c, 'fullimage')
    image = unpacked(c, 'fullimage', whole=False)
    if blocks and image:
        n = disc_maps.counts(blocks)
        print(f'fullimage: the image holds {os.path.getsize(image)} bytes, the map {n}')
        c.expect(n['+'] < MAPS_DISC, f'fullimage: the map says {n["+"]} sectors read, the image holds 8 MiB')
        check_agrees(c, 'fullimage', image, blocks, f'{c.out}/clean.disc')


def check_image_speed(c):
    """The benchmark boot "image": korvo-drive --scan --image against dd into a file, each
    twice, in turn. Prints the ratios; fails only where a run did not read the disc whole."""
    for turn in (1, 2):
        doc = c.document(f'image{turn}')
        if doc:
            d = doc['drives'][0]
            c.expect(d['sectors_read'] == d['medium']['sectors'], f'image{turn}: read {d["sectors_read"]}')
        t1, t2 = c.read(f'dd{turn}.time').split()
        dd = float(t2) - float(t1)
        korvo = c.seconds(f'image{turn}')
        reading = f', {d["read_time_ms"] / 1000:.2f} s of it reading' if doc else ''
        print(f'turn {turn}: korvo-drive --scan --image {korvo:.2f} s{reading}; dd of=FILE bs=64k iflag=direct '
              f'{dd:.2f} s; ratio {korvo / dd:.4f}')
        ends = [l for l in c.read(f'image{turn}.txt').splitlines() if l.startswith(('  read ', '  result ', 'exit '))]
        print('  korvo-drive: ' + '; '.join(l.strip() for l in ends) + '; dd: ' + ' '.join(c.read(f'dd{turn}.err').split()))


def check_damaged(c):
    """The benchmark boot "damaged": what the scan of 1,000 unreadable sectors in a row found and
    left, and its time. Prints them; fails only without a document."""
    doc = c.document('damaged')
    if doc:
        d = doc['drives'][0]
        ranges = ', '.join(f'{r["first"]}-{r["last"]}' if r['last'] != r['first'] else str(r['first'])
                           for r in d['unreadable_ranges'][:6])
        print(f'damaged: {d["unreadable_count"]} unreadable sectors in {d["unreadable_ranges_total"]} ranges '
              f'({ranges}), {d["not_read_count"]} not read, {c.seconds("damaged"):.1f} s the whole run, '
              f'{d["read_time_ms"] / 1000:.1f} s reading; exit {c.exit_code("damaged")}')
        print(c.read('damaged.txt'))


BOOTS = {'main': check_main, 'unplugged': check_unplugged, 'faults': check_faults, 'failing': check_failing,
         'interrupts': check_interrupts, 'scan': check_scan, 'changes': check_changes, 'endings': check_endings,
         'scattered': check_scattered, 'maps': check_maps, 'image': check_image_speed, 'damaged': check_damaged}


def main():
    out, expected, boot = sys.argv[1], sys.argv[2], sys.argv[3]
    c = Checker(out, expected)
    # The boots of the peers run on one controller each, and keep the drive's own words.
    c.identity = boot in ('main', 'unplugged')
    BOOTS[boot](c)
    for f in c.failures:
        print(f'FAILED: {f}')
    print('all checks passed' if not c.failures else f'{len(c.failures)} checks failed')
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main())
