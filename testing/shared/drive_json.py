#!/usr/bin/env python3
"""korvo-drive's JSON document, checked one way wherever it was written: the guest drive test
(testing/guest/drive/check.py) imports these checks, the DOSBox drive test runs this file.
  drive_json.py --dos FILE EXIT_CODE [SECTORS START [MODE]]
checks KDRIVE.EXE's document: with SECTORS, one CD unit D: tested on a disc of that many
sectors with random start value START, by MODE: zones (the default: 16 zones, every sector of
them read), scan (the whole disc read), limited (scanned until the time limit), interrupted
(scanned until a Ctrl-C), small (a disc too small to time); without, no drive at all.
  drive_json.py --schema FILE...
holds each document to the schema alone. Every document loaded is first held to the schema,
docs/korvo-drive.schema.json. Prints each failure; exit status 1 when any."""
import json
import os
import re
import sys

try:
    import jsonschema
except ImportError:  # said as a failure of each document, not a traceback
    jsonschema = None

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'docs', 'korvo-drive.schema.json')

ZONES = 16
ROTATIONS = ('CLV', 'CAV', 'P-CAV', 'unclear')


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def load(self, path, name):
        """The document at path held to the schema; None, with the failures said, when it is
        no JSON or breaks the schema."""
        try:
            with open(path, encoding='utf-8') as f:
                doc = json.load(f)
        except (OSError, ValueError) as e:
            self.expect(False, f'{name} is no JSON document: {e}')
            return None
        complaints = schema_complaints(doc)
        for complaint in complaints:
            self.expect(False, f'{name}: {complaint}')
        return None if complaints else doc


_validator = None


def schema_complaints(doc):
    """What the schema says of doc, one line each: the path into the document and the
    complaint; empty when it holds."""
    global _validator
    if jsonschema is None:
        return ['python3-jsonschema is not installed: the document cannot be held to its schema']
    if _validator is None:
        with open(SCHEMA, encoding='utf-8') as f:
            _validator = jsonschema.Draft202012Validator(json.load(f))
    errors = sorted(_validator.iter_errors(doc), key=lambda e: [str(p) for p in e.absolute_path])
    paths = [tuple(e.absolute_path) for e in errors]
    return [f'at {"/".join(str(p) for p in e.absolute_path) or "the top"}: {shortened(e.message)} '
            f'(schema {"/".join(str(p) for p in e.absolute_schema_path)})'
            for e in errors if not said_below(e, paths)]


def said_below(error, paths):
    """A member that breaks its branch of the schema is also "unexpected" to some validators
    (bookworm's), as a failed branch evaluates nothing: said once, where it breaks."""
    at = tuple(error.absolute_path)
    return error.validator == 'unevaluatedProperties' and any(len(p) > len(at) and p[:len(at)] == at for p in paths)


def shortened(message, most=200):
    return message if len(message) <= most else message[:most] + '...'


def check_common(c, doc, name, exit_code, kernel):
    """The document's head: the program, its version, the system it ran on, its exit code."""
    c.expect(doc['program'] == 'korvo-drive', f'{name}: program {doc["program"]}')
    c.expect(re.fullmatch(r'\d+\.\d\d', doc['version']) is not None, f'{name}: version {doc["version"]}')
    c.expect(doc['kernel'].startswith(kernel), f'{name}: kernel {doc["kernel"]}')
    c.expect(doc['exit_code'] == exit_code, f'{name}: exit_code {doc["exit_code"]}, not {exit_code}')


def check_rotation(c, drive, name):
    """The word follows the figures: a capped drive under a loaded host can read one end slower."""
    ratio = drive.get('outer_to_inner') or 0
    if 0.85 <= ratio <= 1.15:
        c.expect(drive['rotation'] == 'CLV', f'{name}: outer/inner {ratio} is CLV')
    else:
        c.expect(drive['rotation'] in ROTATIONS[1:], f'{name}: outer/inner {ratio} is no CLV')


def check_zones(c, d, name, sectors):
    """16 zones from the first sector to the last, each timed, its speed its span over its time,
    every sector of them read."""
    zones = d['zones']
    if not c.expect(len(zones) == ZONES, f'{name}: {len(zones)} zones'):
        return
    starts = [z['first_sector'] for z in zones]
    c.expect(starts == sorted(starts) and starts[0] <= 1024 and starts[-1] + zones[-1]['sectors'] <= sectors,
             f'{name}: zones from the first sector to the last: {starts}')
    for i, z in enumerate(zones):
        c.expect(z['timing'] == 'timed' and z['unreadable'] == 0 and z['sectors'] > 0 and z['sectors'] % 32 == 0,
                 f'{name}: zone {i + 1}: {z}')
        if c.expect(z['microseconds'] > 0, f'{name}: zone {i + 1} took no time'):
            kbps = z['sectors'] * 2048 * 1000 / z['microseconds']
            c.expect(abs(z['kBps'] - kbps) <= 1, f'{name}: zone {i + 1}: {z["kBps"]} kB/s, its span and time give {kbps:.0f}')
    c.expect(len(d['sparkline']) == ZONES, f'{name}: sparkline')
    c.expect(d['rotation'] in ROTATIONS, f'{name}: rotation {d["rotation"]}')
    c.expect(d['unreadable_count'] == 0 and d['unreadable_ranges'] == [] and d['not_read_count'] == 0,
             f'{name}: unreadable')
    c.expect(d['sectors_read'] == d['planned_sectors'], f'{name}: read {d["sectors_read"]} of {d["planned_sectors"]}')


def check_access(c, d, name, sectors):
    a = d['access']
    c.expect(0 < a['distance_sectors'] and 4 * a['distance_sectors'] <= sectors, f'{name}: access distance {a["distance_sectors"]}')
    for kind, reads in (('random', 100), ('third_stroke', 20), ('full_stroke', 20)):
        s = a[kind]
        c.expect(s['reads'] == reads and 0 <= s['average_ms'] <= s['worst_ms'], f'{name}: access {kind} {s}')
    c.expect(d['first_access_ms'] is not None, f'{name}: first access')


def check_scan(c, d, name, sectors, mode):
    """The samples lie side by side over the whole disc; what was read, unreadable and not read
    adds up to it."""
    samples = d['samples']
    c.expect(d['mode'] == 'scan' and d['zones'] == [] and 0 < len(samples) <= 256, f'{name}: {len(samples)} samples')
    c.expect(samples[0]['first_sector'] == 0 and all(a['first_sector'] + a['sectors'] == b['first_sector']
                                                     for a, b in zip(samples, samples[1:])), f'{name}: samples side by side')
    c.expect(samples[-1]['first_sector'] + samples[-1]['sectors'] == sectors, f'{name}: the last sample reaches the end')
    timed = [x for x in samples if x['timing'] == 'timed']
    c.expect(timed and all(x['kBps'] > 0 for x in timed), f'{name}: timed samples have a speed')
    # A sample's speed is its timed sectors over their time.
    c.expect(all(0 < x['timed_sectors'] <= x['sectors'] and
                 abs(x['kBps'] - x['timed_sectors'] * 2048 * 1000 / x['microseconds']) <= 1 for x in timed),
             f'{name}: a sample\'s speed is not its timed sectors over their time')
    c.expect(d['sectors_read'] + d['not_read_count'] + d['unreadable_count'] == sectors,
             f'{name}: read, unreadable, not read')
    c.expect(d['unreadable_count'] == 0, f'{name}: unreadable')
    if mode == 'scan':
        c.expect(d['result'] == 'tested' and d['not_read_count'] == 0 and len(timed) > len(samples) // 2,
                 f'{name}: all read')
    else:
        c.expect(d['not_read_count'] > 0 and samples[-1]['timing'] == 'not read', f'{name}: not read {d["not_read_count"]}')
        c.expect(all(r['in_failed_reads'] is False for r in d['not_read_ranges']), f'{name}: not read: not tried')
        # Cut short in its first pass: what was read is that pass's, and no verdict or access
        # time comes of the part of the disc it reached.
        c.expect(d['sectors_read'] == d['pass_sectors'], f'{name}: read {d["sectors_read"]}, the pass {d["pass_sectors"]}')
        c.expect(d['rotation'] == 'too little of the disc' and d['outer_to_inner'] is None, f'{name}: {d["rotation"]}')
        c.expect(d['access']['state'] == 'not reached' and d['access']['random']['average_ms'] is None,
                 f'{name}: access {d["access"]["state"]}')
    if mode == 'limited':
        c.expect(d['result'] == 'tested' and d['note'] == 'time limit of 1 s reached', f'{name}: {d["result"]}: {d["note"]}')
    if mode == 'interrupted':
        c.expect(d['result'] == 'interrupted' and d['note'] == 'Ctrl-C', f'{name}: {d["result"]}: {d["note"]}')


def check_small(c, d, name, sectors):
    c.expect(d['result'] == 'too small to time' and d['sectors_read'] == sectors, f'{name}: {d["result"]} {d["sectors_read"]}')
    c.expect(all(z['timing'] == 'too short to time' and z['kBps'] is None for z in d['zones']), f'{name}: no speed')
    c.expect(d['rotation'] == 'too few zones' and d['access']['state'] == 'disc too small',
             f'{name}: no curve, no access times')


def check_dos_identity(c, d, sectors):
    """What DOS and DOSBox's extensions tell of a drive: its letter, the extensions' version, the
    device status word, the audio disc and track info; no vendor, model, serial number."""
    c.expect(d['device'] == 'D:' and d['driver'] == 'CD-ROM extensions 2.23', f'identity {d["device"]} {d["driver"]}')
    c.expect((d['vendor'], d['model'], d['revision']) == (None, None, None), 'DOS names no vendor, model, revision')
    known = {k: v for k, v in d['capabilities'].items() if v is not None}
    c.expect(known == {'raw_sectors': True, 'red_book_addresses': True, 'plays_audio': True, 'rw_subchannels': False,
                       'audio_channel_control': False, 'locked': True}, f'capabilities {known}')
    c.expect(d['toc'] == {'first_track': 1, 'last_track': 1, 'sessions': None, 'last_session_first_track': None,
                          'lead_out': sectors, 'tracks': [{'number': 1, 'kind': 'data', 'control': 4, 'start_sector': 0}]},
             f'toc {d["toc"]}')
    c.expect((d['serial_number'], d['designator'], d['profiles'], d['loading_mechanism']) == (None, None, None, None),
             'DOS names no serial number, designator, profiles or loading mechanism')


def check_dos(c, doc, exit_code, sectors=None, start=None, mode='zones'):
    """KDRIVE.EXE's document: DOS names the drive by its letter and the extensions' version."""
    check_common(c, doc, 'KDRIVE', exit_code, 'DOS ')
    c.expect(doc['zone_bytes'] == 8 * 1024 * 1024, f'zone_bytes {doc["zone_bytes"]}')
    if sectors is None:
        c.expect(doc['drives'] == [], f'drives {doc["drives"]}')
        return
    c.expect(doc['random_start_value'] == start, f'random_start_value {doc["random_start_value"]}')
    if not c.expect(len(doc['drives']) == 1, f'{len(doc["drives"])} drives'):
        return
    d = doc['drives'][0]
    check_dos_identity(c, d, sectors)
    m = d['medium']
    c.expect(m['sectors'] == sectors and m['sector_bytes'] == 2048, f'medium {m}')
    if mode == 'small':
        return check_small(c, d, 'D:', sectors)
    if mode != 'zones':
        return check_scan(c, d, 'D:', sectors, mode)
    c.expect(d['state'] == 'disc in' and d['result'] == 'tested' and d['note'] is None, f'result {d["result"]}')
    check_zones(c, d, 'D:', sectors)
    check_access(c, d, 'D:', sectors)
    c.expect(d['sectors_read'] == sum(z['sectors'] for z in d['zones']) + ZONES * 1024, 'read: the zones and their leads')


def main(argv):
    c = Checker()
    if len(argv) >= 3 and argv[1] == '--schema':
        for path in argv[2:]:
            c.load(path, path)
    elif len(argv) in (4, 6, 7) and argv[1] == '--dos':
        doc = c.load(argv[2], argv[2])
        if doc is not None:
            rest = [int(a) for a in argv[4:6]] + argv[6:7]
            check_dos(c, doc, int(argv[3]), *rest)
    else:
        print(__doc__)
        return 2
    for f in c.failures:
        print(f)
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
